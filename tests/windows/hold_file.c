/* Stands in for the running game: holds a file open the way the game holds its archives
 * (reading, others may read, nobody may delete or replace it) until told to let go. Holds a
 * folder the same way, as a console standing in it does.
 *   hold-file.exe FILE FOLDER
 * Creates FOLDER\held once the file is open, and closes it when FOLDER\release appears (or
 * after two minutes). Exits 1 when the file cannot be opened. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

static int exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    fwprintf(stderr, L"usage: hold-file FILE FOLDER\n");
    return 2;
  }
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    fwprintf(stderr, L"cannot open %ls: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  wchar_t held[MAX_PATH], release[MAX_PATH];
  swprintf(held, MAX_PATH, L"%ls\\held", argv[2]);
  swprintf(release, MAX_PATH, L"%ls\\release", argv[2]);
  HANDLE marker = CreateFileW(held, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
  for (int i = 0; i < 1200 && !exists(release); ++i) Sleep(100);
  CloseHandle(file);
  return 0;
}
