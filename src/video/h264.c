/*
 * Wraps one OpenH264 decoder in an opaque handle. Open creates it, checks every table entry,
 * initialises it and sets its options, and it cleans up whatever was built when a step fails.
 * Decode and flush each call the decoder and then copy its buffer info into a
 * corvind_h264_picture. Close uninitialises, destroys and frees the handle. The handle from open
 * is needed by every later call.
 */
#include "video/h264.h"

#include <stdlib.h>
#include <string.h>
#include <wels/codec_api.h>

struct corvind_h264 {
  ISVCDecoder* decoder;
};

/* Each listed entry must be non-null, including those never called here; a null table gives 0. */
static int table_complete(const ISVCDecoderVtbl* t) {
  return t && t->Initialize && t->Uninitialize && t->DecodeFrame && t->DecodeFrameNoDelay &&
         t->DecodeFrame2 && t->FlushFrame && t->DecodeParser && t->DecodeFrameEx && t->SetOption &&
         t->GetOption;
}

corvind_h264* corvind_h264_open(void) {
  ISVCDecoder* decoder = NULL;
  /* Creation fails on a nonzero result or on a null decoder left behind. */
  if (WelsCreateDecoder(&decoder) != 0 || !decoder) return NULL;
  if (!table_complete(*decoder)) {
    WelsDestroyDecoder(decoder);
    return NULL;
  }
  SDecodingParam param;
  memset(&param, 0, sizeof param); /* error concealment off, bitstream type AVC */
  int trace = 0, threads = 0, concealment = 0;
  /* The || stops at the first nonzero result. Each option is passed as the address of an int
     holding 0. */
  if ((*decoder)->Initialize(decoder, &param) != 0 ||
      (*decoder)->SetOption(decoder, DECODER_OPTION_TRACE_LEVEL, &trace) != 0 ||
      (*decoder)->SetOption(decoder, DECODER_OPTION_NUM_OF_THREADS, &threads) != 0 ||
      (*decoder)->SetOption(decoder, DECODER_OPTION_ERROR_CON_IDC, &concealment) != 0) {
    WelsDestroyDecoder(decoder);
    return NULL;
  }
  /* Initialize has succeeded by this point, so this path uninitialises the decoder before
     destroying it. */
  corvind_h264* handle = malloc(sizeof *handle);
  if (!handle) {
    (*decoder)->Uninitialize(decoder);
    WelsDestroyDecoder(decoder);
    return NULL;
  }
  handle->decoder = decoder;
  return handle;
}

static void describe(const SBufferInfo* info, unsigned char* const planes[3],
                     corvind_h264_picture* picture) {
  picture->ready = info->iBufferStatus;
  for (int i = 0; i < 3; ++i) picture->planes[i] = planes[i];
  picture->strides[0] = info->UsrData.sSystemBuffer.iStride[0];
  picture->strides[1] = info->UsrData.sSystemBuffer.iStride[1];
  picture->width = info->UsrData.sSystemBuffer.iWidth;
  picture->height = info->UsrData.sSystemBuffer.iHeight;
}

long corvind_h264_decode(corvind_h264* h, const unsigned char* unit, int size,
                         corvind_h264_picture* picture) {
  unsigned char* planes[3] = {NULL, NULL, NULL};
  SBufferInfo info;
  /* Zeroed, so describe reads zeros for any field the call leaves unset. */
  memset(&info, 0, sizeof info);
  long result = (*h->decoder)->DecodeFrameNoDelay(h->decoder, unit, size, planes, &info);
  describe(&info, planes, picture);
  return result;
}

/* Reset first, so the count reads 0 if GetOption writes nothing. */
long corvind_h264_remaining(corvind_h264* h, int* count) {
  *count = 0;
  return (*h->decoder)
      ->GetOption(h->decoder, DECODER_OPTION_NUM_OF_FRAMES_REMAINING_IN_BUFFER, count);
}

long corvind_h264_flush(corvind_h264* h, corvind_h264_picture* picture) {
  unsigned char* planes[3] = {NULL, NULL, NULL};
  SBufferInfo info;
  memset(&info, 0, sizeof info);
  long result = (*h->decoder)->FlushFrame(h->decoder, planes, &info);
  describe(&info, planes, picture);
  return result;
}

/* h must come from corvind_h264_open; it is not checked for null. */
void corvind_h264_close(corvind_h264* h) {
  (*h->decoder)->Uninitialize(h->decoder);
  WelsDestroyDecoder(h->decoder);
  free(h);
}
