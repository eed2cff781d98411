# The same package bytes from any build of the same sources: whoever builds
# it, in whatever folder, at whatever time, under whatever umask or time zone.
#
# - Times: every time the tar entries and the xz headers of the package
#   record is SOURCE_DATE_EPOCH, which CPack honours; the ar members' is 0 (see
#   Permissions). When the environment does not set it, CPack is given the
#   time of the last commit, asked of git as the package is made, or, where
#   git cannot tell, the date of the changelog's latest entry
#   (cmake/PackageDate.cmake).
# - Paths: the compiler records the source and build folders in the debug
#   information, and the build ID hashes them; -ffile-prefix-map writes them as
#   "." and "build" instead.
# - Permissions: every directory the install creates is 0755 and every file
#   0644 (the program 0755), whatever the umask. The ar members of the .deb
#   take their modes from the umask of the cpack run, so a step after CPack's
#   rewrites the archive with fixed ones (ar's deterministic mode).

# Paths in what the compiler writes. The build folder is named last, as the
# compiler takes the last mapping that matches: when the build folder lies
# inside the source tree, its own mapping is the one that applies.
add_compile_options(
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

set(VIEWER_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${VIEWER_DIRECTORY_PERMISSIONS})
