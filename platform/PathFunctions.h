#pragma once
// Path and file helpers shared across the program. Paths use '/'; a path is
// split at its last '/' and a file name at its last '.'. All results are new
// strings.

#include <string>

// The text up to and including the last '/'; empty when there is none.
std::string GetFolderPart(const std::string& path);
// The text after the folder part (the whole path when it holds no '/').
std::string GetFileNamePart(const std::string& path);
// The file name without the text from its last '.' on.
std::string GetFileTitlePart(const std::string& path);
// The file name from its last '.' on, the '.' included; empty without a '.'.
std::string GetFileExtension(const std::string& path);
// The folder of the program file, with its trailing '/'.
std::string GetProgramFolder();

// True when an entry (file or folder) exists at the path; one trailing '/'
// is ignored, so a folder answers the same with and without it.
bool FolderExists(const std::string& path);
// True when anything stands at the path as it is written (a file, a folder,
// a link, even one to nothing): the check before a file is replaced. Unlike
// FolderExists, "file/" names no entry.
bool PathExists(const std::string& path);
// True when the path is a folder (a link to one included).
bool IsFolder(const std::string& path);
// Makes the folder and every missing folder above it: 0 when it is a folder
// afterwards, else the system's error for the first that cannot be made
// (ENOTDIR where a part of the path, or the folder's own name, is a file).
int MakeFolderWithParents(const std::string& folder);

// Moves the file or folder to the user's Trash (freedesktop, through GIO).
// False for an empty path and where the medium has no Trash: the file is
// then left alone, never deleted for good, and *why (when given) says what
// stood in the way ("the file no longer exists", "this disk has no Trash",
// or the desktop's own words).
bool DeleteToRecycleBin(const std::string& path, std::string* why = nullptr);

// Deletes everything inside the folder (files and subfolders, without
// following symbolic links; nothing goes to the Trash), then the folder
// itself when asked. Refuses an empty path, '/' and the home folder.
// Returns false when anything could not be removed.
bool EmptyFolder(const std::string& folder, bool removeFolder);

// Renames a file; never replaces an existing target. On failure with report
// set, "Cannot rename %s to %s." and the cause found are reported at
// MESSAGE_ERROR with both file names ("A file with that name already
// exists.", "This file may be on a read-only media." where the medium is
// read-only, else the system's words).
bool RenameFile(const std::string& oldPath, const std::string& newPath, bool report);
