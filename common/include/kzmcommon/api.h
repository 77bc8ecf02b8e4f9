// Calling convention of the library's exported functions (the standard Windows one on Windows;
// nothing on this platform) and their C linkage.
#pragma once

#ifndef KZMAPI
#define KZMAPI
#endif

#ifdef __cplusplus
#define KZM_EXTERN_C extern "C"
#else
#define KZM_EXTERN_C
#endif
