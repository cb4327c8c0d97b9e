/* Common definitions of the public headers: linkage and export markers. */
#ifndef TOLMIR_CONFIG_H
#define TOLMIR_CONFIG_H

#ifdef __cplusplus
#define TOLMIR_BEGIN_C extern "C" {
#define TOLMIR_END_C }
#else
#define TOLMIR_BEGIN_C
#define TOLMIR_END_C
#endif

/* Functions marked TOLMIR_API are exported from the shared library tolmir50;
   every other function of the library is hidden there. */
#if defined(_WIN32)
#if defined(TOLMIR_BUILDING)
#define TOLMIR_API __declspec(dllexport)
#else
#define TOLMIR_API
#endif
#else
#define TOLMIR_API __attribute__((visibility("default")))
#endif

#if defined(__GNUC__) || defined(__clang__)
#define TOLMIR_NORETURN __attribute__((noreturn))
#define TOLMIR_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define TOLMIR_NORETURN
#define TOLMIR_PRINTF(fmt, args)
#endif

#endif
