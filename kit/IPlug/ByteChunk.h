#pragma once
// A growable byte buffer: values go in as their raw bytes (no length prefix, no alignment, no
// byte-order conversion) and are read back from a position. A read that does not fit answers -1,
// which every later read from that position answers too, so a chain of reads fails as a whole.
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

class ByteChunk
{
public:
  // Append; answers the new size.
  template <class T>
  int Put(const T* value)
  {
    static_assert(std::is_trivially_copyable<T>::value, "raw bytes only");
    return PutBytes(value, static_cast<int>(sizeof(T)));
  }

  int PutBytes(const void* data, int size)
  {
    if (!data || size <= 0) return Size();
    const size_t end = mBytes.size();
    mBytes.resize(end + static_cast<size_t>(size));
    std::memcpy(mBytes.data() + end, data, static_cast<size_t>(size));
    return Size();
  }

  // Read at startPos; answers the position after the value, or -1 (value untouched).
  template <class T>
  int Get(T* value, int startPos) const
  {
    static_assert(std::is_trivially_copyable<T>::value, "raw bytes only");
    return GetBytes(value, static_cast<int>(sizeof(T)), startPos);
  }

  int GetBytes(void* data, int size, int startPos) const
  {
    if (!data || size < 0 || startPos < 0) return -1;
    const long long end = static_cast<long long>(startPos) + size;
    if (end > static_cast<long long>(mBytes.size())) return -1;
    if (size > 0) std::memcpy(data, mBytes.data() + startPos, static_cast<size_t>(size));
    return static_cast<int>(end);
  }

  int Size() const { return static_cast<int>(mBytes.size()); }

  // New bytes are zero; answers the new size.
  int Resize(int newSize)
  {
    mBytes.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0u, 0);
    return Size();
  }

  uint8_t* GetBytes() { return mBytes.empty() ? nullptr : mBytes.data(); }
  const uint8_t* GetBytes() const { return mBytes.empty() ? nullptr : mBytes.data(); }
  void Clear() { mBytes.clear(); }

private:
  std::vector<uint8_t> mBytes;
};
