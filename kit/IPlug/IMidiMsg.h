#pragma once
// MIDI as the kit's hooks receive it, with the sample offset in the block it belongs to.
#include <cstdint>

struct IMidiMsg
{
  int mOffset = 0;
  uint8_t mStatus = 0, mData1 = 0, mData2 = 0;
};

// A system-exclusive message; the bytes belong to the caller and live only for the call.
struct ISysEx
{
  int mOffset = 0;
  const uint8_t* mData = nullptr;
  int mSize = 0;
};
