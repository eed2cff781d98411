# Runs the maker of the model points picture on a display, into a fresh
# folder, and checks the file it wrote: a PNG of 700 x 700 pixels.
#   cmake -DLAUNCHER=run_on_display -DPROGRAM=model_points_picture -DFOLDER=DIR
#         -P ModelPointsPictureSmoke.cmake
file(REMOVE_RECURSE ${FOLDER})
execute_process(COMMAND ${LAUNCHER} ${PROGRAM} ${FOLDER} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${FOLDER} ended with status ${status}")
endif()

set(picture ${FOLDER}/model-points.png)
if(NOT EXISTS ${picture})
  message(FATAL_ERROR "${PROGRAM} wrote no ${picture}")
endif()
# The PNG signature, the IHDR chunk's length (13) and type, then the width and
# the height, four big-endian bytes each: 700 is 0x2bc.
file(READ ${picture} header LIMIT 24 HEX)
if(NOT header STREQUAL "89504e470d0a1a0a0000000d49484452000002bc000002bc")
  message(FATAL_ERROR "${picture} is not a 700 x 700 PNG: its first bytes are ${header}")
endif()
