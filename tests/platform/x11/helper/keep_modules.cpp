// Preloaded (after the sanitizer runtime) into the program in the sanitizer
// build's end-to-end tests: libraries the GL driver loads stay loaded to the
// end, so that LeakSanitizer still sees their memory as theirs instead of
// reporting what an unloaded driver held as lost.
extern "C" int dlclose(void*) { return 0; }
