/* The library goes away with its last dlclose, after it has been used and has recorded errors: a
 * host may load and unload it as a plug-in. */
#include "zenta/VeskPrivate.h"
#include "zenta/Zenta.h"

#include <dlfcn.h>
#include <stdio.h>

typedef ZENTA_ResultType (*PrivateFunction)(VESK_Private_Key, void*);
typedef ZENTA_ResultType (*AddErrorHandlerFunction)(ZENTA_ErrorHandlerEx, void*);

static void OnError(
    const char* xFunctionName, ZENTA_ResultType xResult, const char* xMessage, void* xUserData)
{
    (void)xFunctionName;
    (void)xResult;
    (void)xMessage;
    ++*(int*)xUserData;
}

int main(int xArgumentCount, char** xArguments)
{
    int calls = 0;
    void* library = NULL;
    PrivateFunction privateFunction = NULL;
    AddErrorHandlerFunction addErrorHandler = NULL;

    if (xArgumentCount != 2)
        return 2;
    library = dlopen(xArguments[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    /* The C standard has no conversion from an object pointer to a function pointer; POSIX has. */
    *(void**)&privateFunction = dlsym(library, "VESK_Private");
    *(void**)&addErrorHandler = dlsym(library, "ZENTA_AddErrorHandler");
    if (privateFunction == NULL || addErrorHandler == NULL)
        return 1;
    if (addErrorHandler(OnError, &calls) != ZENTA_NO_ERROR || privateFunction(VESK_OPEN_DEVICE, NULL) != 13
        || calls != 1) {
        fprintf(stderr, "the library did not report its error\n");
        return 1;
    }
    if (dlclose(library) != 0)
        return 1;
    if (dlopen(xArguments[1], RTLD_NOW | RTLD_NOLOAD) != NULL) {
        fprintf(stderr, "the library stayed loaded after its last dlclose\n");
        return 1;
    }
    return 0;
}
