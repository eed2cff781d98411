// Preloaded into the sanitized test runs only: dlclose does nothing.
//
// Mesa opens its DRI driver (swrast_dri.so, with LLVM behind it) at run time
// and closes it again when the program lets go of its X display, in SDL_Quit,
// well before LeakSanitizer looks for leaks at exit. Once the driver is
// unmapped, memory that only its globals point to looks leaked, and the frames
// that allocated it show as "<unknown module>", which no suppression can name.
// With nothing ever unloaded, such memory stays reachable, as it really is
// until exit, and a real leak inside a library keeps its library's name. The
// process is ending anyway; none of its libraries needs unloading.
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
