// Loading of external factorization libraries (see loader.h).
#include "factor/loader.h"

#include <string.h>

#include "tolmir_error.h"
#include "tolmir_memory.h"
#include "tolmir_output.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Capacity of the buffer holding a system message (255 characters and the
// terminator); longer texts are cut.
const int kMessageCapacity = 256;

// Copies text into buffer (kMessageCapacity bytes), cut to 255 characters,
// and removes one final line feed.
void CopySystemText(char *buffer, const char *text) {
  // Starting from an empty string makes a null text come out as "" instead of leaving the buffer
  // unset.
  buffer[0] = '\0';
  if (text != nullptr) {
    // strncpy writes no terminator when the text fills all 255 places, so the last byte is set by
    // hand.
    strncpy(buffer, text, kMessageCapacity - 1);
    buffer[kMessageCapacity - 1] = '\0';
  }
  size_t length = strlen(buffer);
  // The length test keeps an empty text from indexing before the buffer.
  if (length > 0 && buffer[length - 1] == '\n') buffer[length - 1] = '\0';
}

// Stores a bound address into the entry's variable.  Object and function
// pointers have the same representation on every supported platform.
void StoreProcedure(const SharedLibrary_Entry *entry, void *address) {
  SharedLibrary_Procedure procedure;
  // The bits are copied because C++ does not guarantee a cast from an object pointer to a function
  // pointer.
  memcpy(&procedure, &address, sizeof procedure);
  *entry->address = procedure;
}

#if defined(_WIN32)

const DWORD kModuleNotFound = 126;
const DWORD kProcedureNotFound = 127;
const DWORD kBadExecutableFormat = 193;

void PrintSystemMessage(DWORD code) {
  char buffer[kMessageCapacity];
  char text[kMessageCapacity];
  // Inserts are ignored because no arguments are passed for placeholders such as %1 in a system
  // message.
  DWORD written = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text,
                                 kMessageCapacity - 1, nullptr);
  // FormatMessageA returns 0 on failure, which makes the text empty here.
  text[written < (DWORD)kMessageCapacity ? written : kMessageCapacity - 1] = '\0';
  CopySystemText(buffer, text);
  Output_Printf(OUTPUT_LOG, "ERROR: %s\n", buffer);
}

#else

// True when a failed dlopen of fileName failed because the file itself does
// not exist (as opposed to a file that is not a loadable library, or a
// dependency that is missing).
bool FileIsMissing(const char *fileName, const char *errorText) {
  // dlopen takes a name with a slash as a path and does not search for it, so stat on the same
  // path settles the question.
  if (strchr(fileName, '/') != nullptr) {
    struct stat info;
    return stat(fileName, &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
  }
  // A bare name is looked for along the loader's search path; the loader's
  // text names the file it could not find first.
  if (errorText == nullptr) return false;
  size_t length = strlen(fileName);
  const char *suffix = "No such file or directory";
  size_t textLength = strlen(errorText), suffixLength = strlen(suffix);
  // For "libx.so" the text "libx.so: cannot open shared object file: No such file or directory"
  // matches. When a dependency is missing the text starts with the dependency's name and the
  // prefix test fails. Equal prefixes also prove that errorText has at least length characters, so
  // reading errorText[length] stays within the string.
  return strncmp(errorText, fileName, length) == 0 && errorText[length] == ':' &&
         textLength >= suffixLength &&
         strcmp(errorText + textLength - suffixLength, suffix) == 0;
}

void PrintSystemText(const char *errorText) {
  char buffer[kMessageCapacity];
  CopySystemText(buffer, errorText);
  Output_Printf(OUTPUT_LOG, "ERROR: %s\n", buffer);
}

#endif

}  // namespace

extern "C" {

// Opens record->fileName, then binds the table in order. When a procedure is missing, the handle
// stays open and the entries before it keep their addresses, so the caller has to call
// SharedLibrary_Unload after that result.
int SharedLibrary_Load(SharedLibrary *record) {
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(record->fileName);
  record->handle = (void *)module;
  if (module == nullptr) {
    // The code is fetched before any output, since later system calls may overwrite it.
    DWORD code = GetLastError();
    Output_Printf(OUTPUT_LOG, "\n");
    if (code == kModuleNotFound) {
      Output_Printf(OUTPUT_LOG, "ERROR: Shared library %s could not be found.\n", record->fileName);
    } else if (code == kBadExecutableFormat) {
      Output_Printf(OUTPUT_LOG, "ERROR: %s is not a valid Win32 application.\n", record->fileName);
    } else {
      PrintSystemMessage(code);
    }
    return SHAREDLIBRARY_NOT_LOADED;
  }
  for (int i = 0; i < record->count; ++i) {
    const SharedLibrary_Entry *entry = &record->table[i];
    FARPROC address = GetProcAddress(module, entry->name);
    if (address == nullptr) {
      DWORD code = GetLastError();
      Output_Printf(OUTPUT_LOG, "\n");
      if (code == kProcedureNotFound) {
        Output_Printf(OUTPUT_LOG, "ERROR: Procedure %s could not be found in DLL %s.\n", entry->name,
                      record->fileName);
      } else {
        PrintSystemMessage(code);
      }
      return SHAREDLIBRARY_NO_PROCEDURE;
    }
    *entry->address = (SharedLibrary_Procedure)address;
  }
  return SHAREDLIBRARY_LOADED;
#else
  dlerror();
  // RTLD_NOW makes an unresolved function reference fail here rather than at its first call.
  // RTLD_LOCAL keeps the library's symbols out of the global scope, so they are looked up through
  // the handle.
  record->handle = dlopen(record->fileName, RTLD_NOW | RTLD_LOCAL);
  if (record->handle == nullptr) {
    const char *text = dlerror();
    Output_Printf(OUTPUT_LOG, "\n");
    if (FileIsMissing(record->fileName, text)) {
      Output_Printf(OUTPUT_LOG, "ERROR: Shared library %s could not be found.\n", record->fileName);
    } else {
      PrintSystemText(text);
    }
    return SHAREDLIBRARY_NOT_LOADED;
  }
  for (int i = 0; i < record->count; ++i) {
    const SharedLibrary_Entry *entry = &record->table[i];
    // Clearing the old error ties the text read after dlsym to this lookup.
    dlerror();
    void *address = dlsym(record->handle, entry->name);
    const char *text = dlerror();
    if (address == nullptr) {
      Output_Printf(OUTPUT_LOG, "\n");
      // A null address without an error text is a symbol whose value is null; it cannot be called,
      // so it is reported as not found.
      if (text == nullptr || strstr(text, "undefined symbol") != nullptr) {
        Output_Printf(OUTPUT_LOG, "ERROR: Procedure %s could not be found in DLL %s.\n", entry->name,
                      record->fileName);
      } else {
        PrintSystemText(text);
      }
      return SHAREDLIBRARY_NO_PROCEDURE;
    }
    StoreProcedure(entry, address);
  }
  return SHAREDLIBRARY_LOADED;
#endif
}

// Clearing the handle makes a second call do nothing. The addresses bound through the table are
// not reset, so they must not be called afterwards.
void SharedLibrary_Unload(SharedLibrary *record) {
  if (record == nullptr || record->handle == nullptr) return;
#if defined(_WIN32)
  FreeLibrary((HMODULE)record->handle);
#else
  dlclose(record->handle);
#endif
  record->handle = nullptr;
}

// Returns one of the caller's own pointers, not a copy. If no name loads, the first is returned,
// so a later load fails on that name and reports it.
const char *SharedLibrary_FirstLoadable(const char *const *names, int count) {
  if (names == nullptr || count < 1) return nullptr;
  for (int i = 0; i < count; ++i) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(names[i]);
    if (module != nullptr) {
      FreeLibrary(module);
      return names[i];
    }
#else
    // Kept resident (see the header): the probe's dlclose only drops the
    // reference it took.
    void *handle = dlopen(names[i], RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle != nullptr) {
      dlclose(handle);
      return names[i];
    }
#endif
  }
#if !defined(_WIN32)
  // Drops the error text left by the last failed probe.
  dlerror();
#endif
  return names[0];
}

char *SharedLibrary_BesideThisModule(const char *baseName, char *buffer, int capacity) {
  if (buffer == nullptr || capacity < 1) return buffer;
  char path[4096];
  path[0] = '\0';
#if defined(_WIN32)
  HMODULE module = nullptr;
  // The unchanged reference count means there is no module reference to release.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         (LPCSTR)&SharedLibrary_BesideThisModule, &module)) {
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    // A length equal to the buffer size means the path was cut, so it is treated as unknown.
    if (length == 0 || length >= sizeof path) path[0] = '\0';
  }
  char *slash = strrchr(path, '\\');
  if (slash == nullptr) slash = strrchr(path, '/');
#else
  Dl_info info;
  struct link_map *map = nullptr;
  if (dladdr1((void *)&SharedLibrary_BesideThisModule, &info, (void **)&map, RTLD_DL_LINKMAP) != 0 &&
      map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
    // The loader keeps the name it was given, which may be relative.
    char resolved[PATH_MAX];
    const char *name = realpath(map->l_name, resolved) != nullptr ? resolved : map->l_name;
    strncpy(path, name, sizeof path - 1);
    path[sizeof path - 1] = '\0';
  } else {
    // The code is part of the program itself.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator and returns -1 on failure, which gives an empty path.
    path[length > 0 ? length : 0] = '\0';
  }
  char *slash = strrchr(path, '/');
#endif
  // Without a known directory the bare name is returned, leaving the search to the loader.
  if (slash == nullptr) {
    strncpy(buffer, baseName, (size_t)capacity - 1);
  } else {
    slash[1] = '\0';
    size_t dirLength = strlen(path);
    strncpy(buffer, path, (size_t)capacity - 1);
    // With capacity 16 and the 9 characters of "/opt/app/", 15 - 9 = 6 characters of baseName
    // still fit. The test also keeps the unsigned subtraction from wrapping and strncat from
    // running on an unterminated buffer.
    if (dirLength < (size_t)capacity - 1)
      strncat(buffer, baseName, (size_t)capacity - 1 - dirLength);
  }
  buffer[capacity - 1] = '\0';
  return buffer;
}

// A null givenName selects the default name, while an empty one is an error. Both failure paths
// free object before calling Error, so the caller must not use it after a failure.
void SharedLibrary_OpenForMethod(SharedLibrary *record, const char *method, const char *library,
                                 const char *givenName, char *(*defaultName)(char *, int),
                                 char *fileName, int capacity, void *object) {
  if (givenName == nullptr) {
    defaultName(fileName, capacity);
  } else if (givenName[0] != '\0') {
    strncpy(fileName, givenName, (size_t)capacity - 1);
    fileName[capacity - 1] = '\0';
  } else {
    Memory_Free(object);
    Error("  Cannot load the %s library:\n"
          "    factorization_library_name option is set, but its value is empty.\n\n",
          library);
  }
  // Only the pointer is stored, so the caller's buffer must last as long as the record's name is
  // used.
  record->fileName = fileName;

  Output_Printf(OUTPUT_LOG, "\nLoading shared library for factorization method %s . . . ", method);
  if (SharedLibrary_Load(record) != SHAREDLIBRARY_LOADED) {
    // A missing procedure leaves the library open, so it is closed here; after a failed open the
    // handle is null and nothing happens. This comes before freeing object, which matters if the
    // record lies inside it.
    SharedLibrary_Unload(record);
    Memory_Free(object);
    Output_Printf(OUTPUT_LOG, "\n");
    Error("  Cannot load the %s library:\n"
          "    make sure the %s library can be located by doing one of the following:\n"
          SHAREDLIBRARY_HINT_SYSTEM SHAREDLIBRARY_HINT_SEARCH
          "    - specifying its absolute filename using option factorization_library_name.\n\n",
          library, library);
  }
  Output_Printf(OUTPUT_LOG, "success\n");
}

}  // extern "C"
