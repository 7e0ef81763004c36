#pragma once
// Making thumbnails: one file at a time (DecodeThumbnail), or a whole run of
// files with the decoding spread over the machine's cores and the results
// handed over in the run's order (MakeThumbnailsInOrder).
//
// A thumbnail is every frame of the file, turned by the item's rotation and
// reduced to the size wanted for the cell (the picture fitted into the cell,
// never enlarged). JPEG files are decoded at a reduced scale (libjpeg's
// scaled inverse transform) so that a camera photograph costs a fraction of
// a full decode; other formats are read whole and shrunk, a file of several
// frames (TIFF pages, GIF frames) one frame at a time as the reader hands
// each over, so that no more than one is held whole. Such a thumbnail keeps
// no more frames than a cache record may hold (IsCacheableThumbnail): a file
// of more, a scan of thousands of pages, gets the thumbnail of its first
// frames (and the rest of the file is not decoded).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browser/core/ThumbnailData.h"
#include "base/JobCallbacks.h"

// Makes the thumbnail of one file. Result code of the reader; on
// IMAGEIO_OK out holds the image size and the thumbnail (both turned by
// rotation), the frame count and the comment; out.frames is null when the
// frames could not be shrunk. A file that cannot be read (not cancelled) is
// told, naming it: in its reader's words, or by the result's text where the
// reader said nothing. A picture read only in part (the file ends early or
// its data is damaged) gives IMAGEIO_OK and the thumbnail of what could be
// read, with out.bReadInPart set, and is told too, naming it
// (ReadInPartText). A file that cannot be opened, or is empty, is told in the
// words a full read of it uses. The lines told are out.said. The reader is
// chosen by the file's first bytes, as every reader of the program is: a
// JPEG's thumbnail is decoded at a reduced scale, any other picture read
// whole and reduced. Safe to call on any thread (what it says is captured on the
// calling thread); a run makes the thumbnails of files named as JPEG on
// worker threads (CanMakeThumbnailOnWorker, by the name, asked of every
// file before the run), the others on the calling thread. In a run the
// messages of every file are handed over with its thumbnail (data.said) and,
// unless the run is told otherwise (THUMBNAIL_WORDS), shown on the calling
// thread, in job order, as each thumbnail is delivered.
int DecodeThumbnail(const std::string& path, int32_t rotation, int32_t cellWidth, int32_t cellHeight,
                    CANCELPROC cancel, PROGRESSPROC progress, THUMBNAIL_DATA& out);

// True for files whose thumbnail may be made on a worker thread.
bool CanMakeThumbnailOnWorker(const std::string& path);

// The number of worker threads thumbnail runs use: the CPUs the process may
// run on (GetUsableCpuCount), or the value set here (0 restores the default;
// 1 makes every thumbnail on the calling thread).
void SetThumbnailThreads(int threads);
int GetThumbnailThreads();

struct THUMBNAIL_JOB {
  std::string strPath;
  int32_t nRotation = 0;
};

// Called on the calling thread, in job order, for each job made: its index,
// the result code and the thumbnail.
using THUMBNAIL_DELIVERY = std::function<void(size_t index, int result, THUMBNAIL_DATA&& data)>;

// What a run does with the words a file's read said (THUMBNAIL_DATA::said):
// shows them as the file's thumbnail is delivered, or only hands them over
// with it, for the caller to decide what to tell.
enum class THUMBNAIL_WORDS { Shown, HandedOver };

// Makes the thumbnails of the jobs. Before each job, in order, cancel is
// asked (on the calling thread); when it answers true the run ends at once:
// the workers are told to stop (their decoders notice within a row) and
// nothing more is delivered. Meanwhile worker threads decode JPEG files a
// bounded number of jobs ahead; other files are decoded on the calling
// thread when their turn comes, with "Reading <name>" on the status stack
// and progress reported through progress. While it waits for a worker the
// calling thread asks cancel about every 25 ms, so the window stays alive.
// Returns false when stopped.
//
// A file still being written is not judged: a failure of the file's own or
// a picture read only in part, of a file that changed while it was read or
// within kThumbnailQuietSeconds before, is delivered with data.bChanging
// set, no frames, and nothing said (the caller tries it again once the file
// is left alone). A decode that fails for want of memory while other
// decodes may run beside it is tried again when its turn comes, alone, and
// the run then lets fewer decodes run at once; only the last try's words
// are said, so the run tells the file once.
bool MakeThumbnailsInOrder(const std::vector<THUMBNAIL_JOB>& jobs, int32_t cellWidth, int32_t cellHeight,
                           CANCELPROC cancel, PROGRESSPROC progress, const THUMBNAIL_DELIVERY& deliver,
                           THUMBNAIL_WORDS words = THUMBNAIL_WORDS::Shown);
