/* A host as Microsoft's tools build it: compiled for the MSVC target and
 * linked by an MSVC-style linker against zefarchiver.lib alone (and
 * Windows' kernel32), with no C runtime of its own and nothing from MinGW.
 * It builds an archive, reads an entry back and releases the buffer with
 * zef_free, the only way it has. Run in a folder of its own; exit status 0
 * when every check holds. */
#include "zefarchiver/zefarchiver_c.h"

/* The few kernel32 calls this host makes, declared here: it has no
 * Windows SDK. */
typedef void* Handle;
__declspec(dllimport) Handle __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(Handle file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) Handle
    __stdcall CreateFileA(const char* name, unsigned long access, unsigned long share,
                          void* security, unsigned long disposition, unsigned long attributes,
                          Handle model);
__declspec(dllimport) int __stdcall CloseHandle(Handle file);
__declspec(dllimport) int __stdcall DeleteFileA(const char* name);
__declspec(dllimport) void __stdcall ExitProcess(unsigned status);

static const char kText[] = "text for a host without a C runtime\n";

static unsigned long Length(const char* text) {
  unsigned long n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

static void Say(const char* text) {
  unsigned long written = 0;
  WriteFile(GetStdHandle((unsigned long)-11), text, Length(text), &written, 0);
}

static int WriteSource(const char* name) {
  /* GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL */
  Handle file = CreateFileA(name, 0x40000000ul, 0, 0, 2, 0x80, 0);
  if (file == (Handle)-1) return 0;
  unsigned long written = 0;
  const int ok = WriteFile(file, kText, Length(kText), &written, 0) && written == Length(kText);
  return CloseHandle(file) && ok;
}

static int SameText(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

void Start(void) {
  const char* sources[] = {"msvc_host_source.txt"};
  const char* names[] = {"copy.txt"};
  void* buffer = 0;
  unsigned failures = 0;
  DeleteFileA("msvc_host.zef");
  if (!WriteSource(sources[0])) ++failures, Say("msvc host: cannot write its source\n");
  if (!zefCreateZipFile("msvc_host.zef", sources, names, 1))
    ++failures, Say("msvc host: zefCreateZipFile failed\n");
  if (!ReadOneFileFromZef("msvc_host.zef", names[0], &buffer) || buffer == 0)
    ++failures, Say("msvc host: ReadOneFileFromZef failed\n");
  else if (!SameText((const char*)buffer, kText))
    ++failures, Say("msvc host: the entry came back different\n");
  zef_free(buffer);
  if (Length(zef_status_text(ZEF_ERR_CRC)) == 0)
    ++failures, Say("msvc host: zef_status_text gave nothing\n");
  DeleteFileA("msvc_host.zef");
  DeleteFileA(sources[0]);
  Say(failures == 0 ? "msvc host: every check held\n" : "msvc host: checks failed\n");
  ExitProcess(failures == 0 ? 0 : 1);
}
