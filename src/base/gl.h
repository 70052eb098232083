#pragma once
// The one way the core reaches OpenGL 1.1 and GLU. On Windows the GL headers
// expect the calling-convention macros that windows.h would define; defining
// them here keeps the core free of OS headers on every platform.
#if defined(_WIN32)
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#endif
#include <stddef.h>  // wchar_t for glu.h
#endif

#include <GL/gl.h>
#include <GL/glu.h>
