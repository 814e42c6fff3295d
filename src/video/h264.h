/* The few OpenH264 decoder calls the video thread makes, behind a C seam: in
 * C the decoder is a table of function pointers, so that the table can be
 * checked entry by entry before it is used (C++ sees only a class). Each
 * decoder is used by one thread at a time. */
#ifndef CORVIND_VIDEO_H264_H
#define CORVIND_VIDEO_H264_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct corvind_h264 corvind_h264;

/* A picture the decoder handed out; planes stay the decoder's. */
typedef struct corvind_h264_picture {
  int ready;                /* iBufferStatus */
  unsigned char* planes[3]; /* Y, U, V; any may be null */
  int strides[2];           /* Y, then U and V */
  int width;
  int height;
} corvind_h264_picture;

/* Creates a decoder, checks its function table, initialises it with all-zero
 * parameters and sets trace level 0, threads 0 and error concealment 0 in that
 * order. Null when any step fails (a created decoder is destroyed again). */
corvind_h264* corvind_h264_open(void);

/* DecodeFrameNoDelay on one unit; its result (0 on success). */
long corvind_h264_decode(corvind_h264* decoder, const unsigned char* unit, int size,
                         corvind_h264_picture* picture);

/* Pictures still held by the decoder; the GetOption result (0 on success). */
long corvind_h264_remaining(corvind_h264* decoder, int* count);

/* FlushFrame: one held picture; its result (0 on success). */
long corvind_h264_flush(corvind_h264* decoder, corvind_h264_picture* picture);

/* Uninitialize and destroy. */
void corvind_h264_close(corvind_h264* decoder);

#ifdef __cplusplus
}
#endif

#endif
