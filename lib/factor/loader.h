/* Loading of an external factorization library by file name and binding of
   a fixed list of its procedures to process-wide function-pointer
   variables.  Used by the library-backed basis methods (BLU_LUSOL and
   UMFPACK).

   Failures are reported in the log (mode 1) with the system's reason and
   returned as codes; nothing here is fatal.  On Windows the library is
   loaded with LoadLibraryA; elsewhere with the platform's dynamic loader
   (dlopen / dlsym / dlerror), whose error text replaces the Windows
   system messages. */
#ifndef TOLMIR_FACTOR_LOADER_H
#define TOLMIR_FACTOR_LOADER_H

#include "tolmir_config.h"

TOLMIR_BEGIN_C

/* Generic procedure type of the bound variables; a caller converts the
   variable to the procedure's real type before calling it. */
typedef void (*SharedLibrary_Procedure)(void);

/* One procedure to bind: its name in the library and the address of the
   process-wide variable that receives it. */
typedef struct SharedLibrary_Entry {
  const char *name;
  SharedLibrary_Procedure *address;
} SharedLibrary_Entry;

/* The library record.  handle is null while nothing is loaded; fileName is
   owned by the caller and must stay valid while the record is used; table
   holds count entries (owned by the caller, usually static). */
typedef struct SharedLibrary {
  void *handle;
  const char *fileName;
  int count;
  const SharedLibrary_Entry *table;
} SharedLibrary;

/* Return codes of SharedLibrary_Load. */
enum {
  SHAREDLIBRARY_LOADED = 0,     /* file loaded and every procedure bound */
  SHAREDLIBRARY_NOT_LOADED = 1, /* the file could not be loaded; handle null */
  SHAREDLIBRARY_NO_PROCEDURE = 2 /* a procedure is missing; the file stays
                                    loaded (the caller unloads it) and the
                                    procedures before it stay bound */
};

/* Loads record->fileName and binds the procedures of the table in order.
   Messages, each preceded by "\n" in the log:
   - the file does not exist: "ERROR: Shared library %s could not be found.\n";
   - any other load failure: "ERROR: %s\n" with the system's text (without a
     final line feed);
   - a missing procedure: "ERROR: Procedure %s could not be found in DLL %s.\n"
     with the procedure and the file name (other failures of the lookup:
     "ERROR: %s\n" with the system's text).
   Returns SHAREDLIBRARY_LOADED, _NOT_LOADED or _NO_PROCEDURE. */
int SharedLibrary_Load(SharedLibrary *record);

/* Unloads the file when record and its handle are not null; handle = null. */
void SharedLibrary_Unload(SharedLibrary *record);

/* The first of names[0 .. count-1] that the platform's loader can load (it
   is loaded and released again, but stays resident: the method loads it
   next, and unloading it would run the teardown of the runtimes it brings
   in, such as OpenMP's, and drop what their constructors allocated; nothing
   is printed), or names[0] when none can; null when count < 1.  Used to pick a default among several usual
   file names. */
const char *SharedLibrary_FirstLoadable(const char *const *names, int count);

/* Writes into buffer (capacity bytes) the path of the file baseName in the
   directory of the module (shared library or program) that holds this
   code; when that directory cannot be determined, baseName itself.  Returns
   buffer.  A result that does not fit is cut, always terminated. */
char *SharedLibrary_BesideThisModule(const char *baseName, char *buffer, int capacity);

/* The two hint lines of the methods' "Cannot load the ... library" message:
   where the platform's loader looks for libraries. */
#if defined(_WIN32)
#define SHAREDLIBRARY_HINT_SYSTEM \
  "    - including its directory in the system directory (such as C:\\Windows\\System32), or\n"
#define SHAREDLIBRARY_HINT_SEARCH \
  "    - including its directory in the environment variable PATH, or\n"
#elif defined(__APPLE__)
#define SHAREDLIBRARY_HINT_SYSTEM \
  "    - including its directory in the system library directories (such as /usr/local/lib), or\n"
#define SHAREDLIBRARY_HINT_SEARCH \
  "    - including its directory in the environment variable DYLD_LIBRARY_PATH, or\n"
#else
#define SHAREDLIBRARY_HINT_SYSTEM \
  "    - including its directory in the system library directories (such as /usr/local/lib), or\n"
#define SHAREDLIBRARY_HINT_SEARCH \
  "    - including its directory in the environment variable LD_LIBRARY_PATH, or\n"
#endif

/* Opens the library of a library-backed basis method and binds its
   procedures, with the method's messages:
   - the file name: defaultName(fileName, capacity) when givenName is null
     (factorization_library_name never given), else givenName copied into
     fileName (cut to capacity - 1 characters); record->fileName then points
     to fileName.  An empty givenName is an Error "  Cannot load the %s
     library:\n    factorization_library_name option is set, but its value
     is empty.\n\n" with library (e.g. "lusol"), raised before anything is
     printed;
   - "\nLoading shared library for factorization method %s . . . " with
     method (e.g. "blu_lusol") in the log, then SharedLibrary_Load; on
     success "success\n" in the log;
   - on failure the file is unloaded, "\n" goes to the log and the Error
     "  Cannot load the %s library:\n" with the three hint lines (see
     SHAREDLIBRARY_HINT_SYSTEM) follows.
   object (the caller's method object, from Memory_Allocate) is freed with
   Memory_Free before either Error; it is left alone on success.  Returns
   only when every procedure is bound. */
void SharedLibrary_OpenForMethod(SharedLibrary *record, const char *method, const char *library,
                                 const char *givenName, char *(*defaultName)(char *, int),
                                 char *fileName, int capacity, void *object);

TOLMIR_END_C

#endif
