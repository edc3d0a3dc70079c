// The Audio Compression Manager's MPEG audio decoder on libmpg123 (layers 1, 2 and 3 to 16-bit
// PCM). Each stream is one libmpg123 handle in feed mode: a conversion feeds the source bytes and
// reads back as much PCM as the destination holds; what does not fit waits for the next one.
#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "msacm.h"

namespace {

struct PreparedHeader {
  LPBYTE src = nullptr;
  DWORD srcLength = 0;
  LPBYTE dst = nullptr;
  DWORD dstLength = 0;
};

struct AcmStream {
  mpg123_handle* decoder = nullptr;
  DWORD rate = 0;
  WORD channels = 0;
  std::unordered_map<const ACMSTREAMHEADER*, PreparedHeader> prepared;
  // Until the first frame comes out, the bytes fed so far, so that a stream of one frame (which
  // the decoder's read-ahead check of the next header never confirms) can be fed again to a
  // decoder without that check.
  bool decodedAny = false;
  bool readAhead = true;
  std::vector<BYTE> unconfirmed;
  ~AcmStream() {
    if (decoder) mpg123_delete(decoder);
  }
};

// Open streams: a handle that is not in the set is refused, not followed.
std::mutex g_mutex;
std::unordered_set<AcmStream*> g_streams;

AcmStream* Find(HACMSTREAM has) {
  AcmStream* stream = reinterpret_cast<AcmStream*>(has);
  return g_streams.count(stream) ? stream : nullptr;
}

bool IsMpegRate(DWORD rate) {
  switch (rate) {
    case 8000: case 11025: case 12000: case 16000: case 22050: case 24000: case 32000: case 44100: case 48000:
      return true;
    default:
      return false;
  }
}

// An MPEG audio source the decoder takes.
bool IsMpegSource(const WAVEFORMATEX* format) {
  if (!format) return false;
  if (format->wFormatTag != WAVE_FORMAT_MPEGLAYER3 && format->wFormatTag != WAVE_FORMAT_MPEG) return false;
  return (format->nChannels == 1 || format->nChannels == 2) && IsMpegRate(format->nSamplesPerSec);
}

// The 16-bit PCM the decoder makes of a source: same rate; 1 or 2 channels (libmpg123 mixes down
// or doubles the channels when they differ from the stream's).
bool IsPcmTarget(const WAVEFORMATEX* source, const WAVEFORMATEX* target) {
  return target && target->wFormatTag == WAVE_FORMAT_PCM && (target->nChannels == 1 || target->nChannels == 2) &&
         target->nSamplesPerSec == source->nSamplesPerSec && target->wBitsPerSample == 16 &&
         target->nBlockAlign == target->nChannels * 2 &&
         target->nAvgBytesPerSec == target->nSamplesPerSec * target->nBlockAlign;
}

bool IsHeaderSize(DWORD size) { return size == VZ_ACMSTREAMHEADER_SIZE32 || size >= sizeof(ACMSTREAMHEADER); }

// The lowest standard bit rate at the rate: 32 kbit/s for MPEG-1 rates, 8 kbit/s for the lower
// rates of MPEG-2 and 2.5. The stream cannot decode to more samples per byte than at that rate.
uint64_t LowestBitRate(DWORD rate) { return rate >= 32000 ? 32000 : 8000; }

// Bytes kept for feeding again; a stream that has shown no frame by then is not one.
constexpr size_t kUnconfirmedLimit = 1 << 20;

mpg123_handle* NewDecoder(DWORD rate, WORD channels, bool readAhead) {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  int error = MPG123_OK;
  mpg123_handle* decoder = mpg123_new(nullptr, &error);
  if (!decoder) return nullptr;
  const long forced = (channels == 1 ? MPG123_MONO_MIX : MPG123_FORCE_STEREO) | (readAhead ? 0 : MPG123_NO_READAHEAD);
  if (mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | forced, 0) != MPG123_OK ||
      mpg123_format_none(decoder) != MPG123_OK ||
      mpg123_format(decoder, static_cast<long>(rate), channels == 1 ? MPG123_MONO : MPG123_STEREO,
                    MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_open_feed(decoder) != MPG123_OK) {
    mpg123_delete(decoder);
    return nullptr;
  }
  return decoder;
}

}  // namespace

MMRESULT acmFormatSuggest(HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst, DWORD cbwfxDst,
                          DWORD fdwSuggest) {
  if (had) return MMSYSERR_INVALHANDLE;
  if (!pwfxSrc || !pwfxDst || cbwfxDst < sizeof(PCMWAVEFORMAT)) return MMSYSERR_INVALPARAM;
  if (fdwSuggest & ~static_cast<DWORD>(ACM_FORMATSUGGESTF_TYPEMASK)) return MMSYSERR_INVALFLAG;
  if (!IsMpegSource(pwfxSrc)) return ACMERR_NOTPOSSIBLE;
  WAVEFORMATEX suggestion{};
  suggestion.wFormatTag = WAVE_FORMAT_PCM;
  suggestion.nChannels = pwfxSrc->nChannels;
  suggestion.nSamplesPerSec = pwfxSrc->nSamplesPerSec;
  suggestion.wBitsPerSample = 16;
  if ((fdwSuggest & ACM_FORMATSUGGESTF_WFORMATTAG) && pwfxDst->wFormatTag != WAVE_FORMAT_PCM)
    return ACMERR_NOTPOSSIBLE;
  if (fdwSuggest & ACM_FORMATSUGGESTF_NCHANNELS) {
    if (pwfxDst->nChannels != 1 && pwfxDst->nChannels != 2) return ACMERR_NOTPOSSIBLE;
    suggestion.nChannels = pwfxDst->nChannels;
  }
  if ((fdwSuggest & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) && pwfxDst->nSamplesPerSec != pwfxSrc->nSamplesPerSec)
    return ACMERR_NOTPOSSIBLE;
  if ((fdwSuggest & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) && pwfxDst->wBitsPerSample != 16) return ACMERR_NOTPOSSIBLE;
  suggestion.nBlockAlign = static_cast<WORD>(suggestion.nChannels * 2);
  suggestion.nAvgBytesPerSec = suggestion.nSamplesPerSec * suggestion.nBlockAlign;
  std::memcpy(pwfxDst, &suggestion, std::min<DWORD>(cbwfxDst, sizeof(WAVEFORMATEX)));
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamOpen(LPHACMSTREAM phas, HACMDRIVER had, LPWAVEFORMATEX pwfxSrc, LPWAVEFORMATEX pwfxDst,
                       LPWAVEFILTER pwfltr, DWORD_PTR, DWORD_PTR, DWORD fdwOpen) {
  const bool query = (fdwOpen & ACM_STREAMOPENF_QUERY) != 0;
  if (phas) *phas = nullptr;
  if (had) return MMSYSERR_INVALHANDLE;
  if ((!phas && !query) || !pwfxSrc || !pwfxDst) return MMSYSERR_INVALPARAM;
  if (fdwOpen & ~static_cast<DWORD>(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_ASYNC | ACM_STREAMOPENF_NONREALTIME))
    return MMSYSERR_INVALFLAG;
  // Conversions run at once in acmStreamConvert: there are no callbacks to make.
  if (pwfltr || (fdwOpen & ACM_STREAMOPENF_ASYNC)) return ACMERR_NOTPOSSIBLE;
  if (!IsMpegSource(pwfxSrc) || !IsPcmTarget(pwfxSrc, pwfxDst)) return ACMERR_NOTPOSSIBLE;
  if (query) return MMSYSERR_NOERROR;

  AcmStream* stream = new (std::nothrow) AcmStream;
  if (!stream) return MMSYSERR_NOMEM;
  stream->rate = pwfxDst->nSamplesPerSec;
  stream->channels = pwfxDst->nChannels;
  stream->decoder = NewDecoder(stream->rate, stream->channels, true);
  if (!stream->decoder) {
    delete stream;
    return MMSYSERR_NOMEM;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  try {
    g_streams.insert(stream);
  } catch (const std::bad_alloc&) {
    delete stream;
    return MMSYSERR_NOMEM;
  }
  *phas = reinterpret_cast<HACMSTREAM>(stream);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose) {
  if (fdwClose != 0) return MMSYSERR_INVALFLAG;
  std::lock_guard<std::mutex> lock(g_mutex);
  AcmStream* stream = Find(has);
  if (!stream) return MMSYSERR_INVALHANDLE;
  g_streams.erase(stream);
  delete stream;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamSize(HACMSTREAM has, DWORD cbInput, LPDWORD pdwOutputBytes, DWORD fdwSize) {
  std::lock_guard<std::mutex> lock(g_mutex);
  AcmStream* stream = Find(has);
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (!pdwOutputBytes) return MMSYSERR_INVALPARAM;
  *pdwOutputBytes = 0;
  const uint64_t blockAlign = stream->channels * 2u;
  // Samples of the largest frame (1152) with the decoder's look-ahead: one frame's worth more.
  const uint64_t slack = 1152 * blockAlign;
  uint64_t result;
  switch (fdwSize & ACM_STREAMSIZEF_QUERYMASK) {
    case ACM_STREAMSIZEF_SOURCE: {
      // samples per source byte <= 8 * rate / lowest bit rate
      const uint64_t samples = (uint64_t{cbInput} * 8 * stream->rate + LowestBitRate(stream->rate) - 1) /
                               LowestBitRate(stream->rate);
      result = samples * blockAlign + slack;
      break;
    }
    case ACM_STREAMSIZEF_DESTINATION: {
      // Whole frames of 576 samples or more, each at most 1441 bytes (320 kbit/s at 32 kHz, padded).
      const uint64_t samples = cbInput / blockAlign;
      result = (samples + 575) / 576 * 1441;
      break;
    }
    default:
      return MMSYSERR_INVALFLAG;
  }
  if (cbInput == 0) return MMSYSERR_NOERROR;  // nothing in, nothing out
  if (result > 0xFFFFFFFFu) return ACMERR_NOTPOSSIBLE;
  *pdwOutputBytes = static_cast<DWORD>(result);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwPrepare) {
  if (fdwPrepare != 0) return MMSYSERR_INVALFLAG;
  std::lock_guard<std::mutex> lock(g_mutex);
  AcmStream* stream = Find(has);
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (!pash || !IsHeaderSize(pash->cbStruct)) return MMSYSERR_INVALPARAM;
  if ((pash->cbSrcLength && !pash->pbSrc) || (pash->cbDstLength && !pash->pbDst)) return MMSYSERR_INVALPARAM;
  PreparedHeader prepared{pash->pbSrc, pash->cbSrcLength, pash->pbDst, pash->cbDstLength};
  try {
    stream->prepared[pash] = prepared;
  } catch (const std::bad_alloc&) {
    return MMSYSERR_NOMEM;
  }
  pash->fdwStatus = (pash->fdwStatus & ~static_cast<DWORD>(ACMSTREAMHEADER_STATUSF_DONE)) |
                    ACMSTREAMHEADER_STATUSF_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwUnprepare) {
  if (fdwUnprepare != 0) return MMSYSERR_INVALFLAG;
  std::lock_guard<std::mutex> lock(g_mutex);
  AcmStream* stream = Find(has);
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (!pash || !IsHeaderSize(pash->cbStruct)) return MMSYSERR_INVALPARAM;
  if (!stream->prepared.count(pash) || !(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
    return ACMERR_UNPREPARED;
  stream->prepared.erase(pash);
  pash->fdwStatus &= ~static_cast<DWORD>(ACMSTREAMHEADER_STATUSF_PREPARED);
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, LPACMSTREAMHEADER pash, DWORD fdwConvert) {
  constexpr DWORD kFlags = ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END;
  if (fdwConvert & ~kFlags) return MMSYSERR_INVALFLAG;
  std::lock_guard<std::mutex> lock(g_mutex);
  AcmStream* stream = Find(has);
  if (!stream) return MMSYSERR_INVALHANDLE;
  if (!pash || !IsHeaderSize(pash->cbStruct)) return MMSYSERR_INVALPARAM;
  auto it = stream->prepared.find(pash);
  if (it == stream->prepared.end() || !(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED))
    return ACMERR_UNPREPARED;
  // The buffers must be the ones prepared, and no larger.
  const PreparedHeader& prepared = it->second;
  if (pash->pbSrc != prepared.src || pash->pbDst != prepared.dst || pash->cbSrcLength > prepared.srcLength ||
      pash->cbDstLength > prepared.dstLength)
    return MMSYSERR_INVALPARAM;

  pash->fdwStatus &= ~static_cast<DWORD>(ACMSTREAMHEADER_STATUSF_DONE);
  pash->cbSrcLengthUsed = 0;
  pash->cbDstLengthUsed = 0;
  if (pash->cbSrcLength > 0) {
    if (mpg123_feed(stream->decoder, pash->pbSrc, pash->cbSrcLength) != MPG123_OK) return MMSYSERR_NOMEM;
    if (!stream->decodedAny && stream->readAhead) {
      if (stream->unconfirmed.size() + pash->cbSrcLength <= kUnconfirmedLimit)
        stream->unconfirmed.insert(stream->unconfirmed.end(), pash->pbSrc, pash->pbSrc + pash->cbSrcLength);
      else
        stream->readAhead = false;  // too much without a frame: no second try
    }
  }
  pash->cbSrcLengthUsed = pash->cbSrcLength;

  // Whole sample frames only, so that a later conversion goes on at a frame boundary.
  const size_t capacity = pash->cbDstLength - pash->cbDstLength % (stream->channels * 2u);
  size_t used = 0;
  bool failed = false;
  bool retried = false;
  while (used < capacity) {
    size_t done = 0;
    const int result = mpg123_read(stream->decoder, pash->pbDst + used, capacity - used, &done);
    used += done;
    if (done > 0) stream->decodedAny = true;
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(stream->decoder, &rate, &channels, &encoding);
      if (rate != static_cast<long>(stream->rate) || channels != stream->channels ||
          encoding != MPG123_ENC_SIGNED_16) {
        failed = true;
        break;
      }
      continue;
    }
    if (result == MPG123_OK) {
      if (done == 0) break;
      continue;
    }
    if (result == MPG123_NEED_MORE && !stream->decodedAny && stream->readAhead && !retried &&
        !stream->unconfirmed.empty()) {
      // Nothing came out: the stream may be a single frame with no next header to confirm it.
      // A decoder without the read-ahead check takes the same bytes once more.
      retried = true;
      mpg123_handle* again = NewDecoder(stream->rate, stream->channels, false);
      if (!again) break;
      if (mpg123_feed(again, stream->unconfirmed.data(), stream->unconfirmed.size()) != MPG123_OK) {
        mpg123_delete(again);
        break;
      }
      mpg123_delete(stream->decoder);
      stream->decoder = again;
      stream->readAhead = false;
      std::vector<BYTE>().swap(stream->unconfirmed);
      continue;
    }
    // MPG123_NEED_MORE, MPG123_DONE: everything fed is decoded. Anything else is damage that
    // the decoder cannot get past.
    failed = result != MPG123_NEED_MORE && result != MPG123_DONE;
    break;
  }
  if (used > 0) {
    stream->decodedAny = true;
    std::vector<BYTE>().swap(stream->unconfirmed);
  }
  pash->cbDstLengthUsed = static_cast<DWORD>(used);
  pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
  return failed && used == 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}
