/* A host in strict C99 that knows only the installed copy of the library: its headers, its
 * libzenta.so and either its pkg-config file or its CMake package. */
#include <zenta/VeskPrivate.h>
#include <zenta/Zenta.h>

#include <stdio.h>
#include <string.h>

int main(void)
{
    /* A NULL handler is refused with a code and recorded nowhere; removing all handlers succeeds. */
    if (ZENTA_AddErrorHandler(NULL, NULL) != ZENTA_INVALID_ARGUMENT) {
        fprintf(stderr, "a NULL error handler was not refused\n");
        return 1;
    }
    if (ZENTA_RemoveErrorHandler(NULL) != ZENTA_NO_ERROR) {
        fprintf(stderr, "removing the error handlers failed\n");
        return 1;
    }
    /* The library answers options without an instrument. */
    if (strncmp(ZENTA_GetOption("SDKVersion"), "1.0.1", 5) != 0) {
        fprintf(stderr, "unexpected version \"%s\"\n", ZENTA_GetOption("SDKVersion"));
        return 1;
    }
    puts("installed library answered");
    return 0;
}
