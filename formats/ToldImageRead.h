#pragma once
// Reading a picture for the user: ReadImageFile, with the outcome told once
// and naming the file. Every read that tells the user its outcome goes
// through here (a document's open, Import Sequence, the wallpaper, the
// converter behind batches, e-mail, the album and web publishing), so all
// say the same in the same words.

#include <functional>
#include <string>

class CImageFileRequest;

// The verb phrase of a failed read: a picture that cannot be read "Failed to
// open" (whatever it was to be read for), one that cannot be imported into a
// document "Failed to import".
extern const char* const kReadFailedText;    // "Failed to open"
extern const char* const kImportFailedText;  // "Failed to import"

// Reads the request's file (ReadImageFile) and tells the user the outcome
// once, naming the picture by `title` (a name as shown):
//  - what the reader says itself, each warning and error as "<title>: ..."
//    ("<failed> <title>: ..." when the read failed);
//  - a failure the reader gave no words for as "<failed> <title>: <cause>";
//  - a picture read only in part that nothing said so of (ReadInPartText,
//    with the reader's cause),
//    unless `tellReadInPart` is false (the caller says it with what it made
//    of the picture).
// `failed` is the verb phrase of a failure (kReadFailedText). A read that
// throws fails (IMAGEIO_NO_MEMORY for std::bad_alloc); one that gives no
// frame fails as damaged data. Returns the result; the request holds the
// frames and m_bIncomplete. `read` stands in for ReadImageFile when given.
// Any thread: what is said goes through the thread's message sink.
int ReadImageFileTelling(CImageFileRequest* request, const std::string& title,
                         const std::string& failed = kReadFailedText,
                         const std::function<int(CImageFileRequest*)>& read = {}, bool tellReadInPart = true);
