#pragma once
// Reading a picture for the user: ReadImageFile, with the outcome told once
// and naming the file, as a document's open does.

#include <functional>
#include <string>

class CImageFileRequest;

// Reads the request's file (ReadImageFile) and tells the user the outcome
// once, naming the picture by `title` (a name as shown):
//  - what the reader says itself, each warning and error as "<title>: ..."
//    ("<failed> <title>: ..." when the read failed);
//  - a failure the reader gave no words for as "<failed> <title>: <cause>";
//  - a picture read only in part that nothing said so of (ReadInPartText).
// `failed` is the verb phrase of a failure ("Failed to open"). A read that
// throws fails (IMAGEIO_NO_MEMORY for std::bad_alloc); one that gives no
// frame fails as damaged data. Returns the result; the request holds the
// frames and m_bIncomplete. `read` stands in for ReadImageFile when given.
int ReadImageFileTelling(CImageFileRequest* request, const std::string& title, const std::string& failed,
                         const std::function<int(CImageFileRequest*)>& read = {});
