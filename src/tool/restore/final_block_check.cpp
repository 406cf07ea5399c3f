/*
 * Checks whether the keys open a file's final block and gives back its plain length, before any
 * output is written. The two CheckFinalBlock overloads differ only in where the size comes from:
 * one measures it from the handle, the other takes the caller's. Both go through CheckMeasured.
 * CheckFinalBlockOfFile opens the item itself and turns any raise into a FileOutcome, and
 * WrongKeyPassChance gives the odds behind the check.
 */
#include "tool/restore/final_block_check.h"

#include <cmath>

#include "cipher/block_cipher.h"
#include "cipher/ecb_random_access.h"
#include "cipher/handle_random_access.h"
#include "cipher/stream_errors.h"
#include "tool/restore/file_transform.h"
#include "tool/restore/item_input.h"

namespace ostrel {

EPassphraseCheckFailed::EPassphraseCheckFailed() : Exception(kDamagedReason) {}

namespace {

int64_t CheckMeasured(RandomAccessInput& input, int64_t size, const WorkItem& item,
                      const CipherKeys& keys, bool checkSize, std::string* finalCipherBlock) {
  const BlockCipher& cipher = keys.CipherFor(item.Method, false);
  const int32_t block = cipher.BlockSize();
  // A size that is not at least one whole block is refused before any read; for a block of 16,
  // both 0 and 40 fail here.
  if (size < block || size % block != 0)
    throw Exception(kTruncatedReason);
  EcbPlainReader reader(input, cipher, FinalBlockCheck::kTailCountAndPadding);
  const auto giveFinalBlock = [&] {
    if (finalCipherBlock != nullptr)
      finalCipherBlock->assign(reinterpret_cast<const char*>(reader.FinalCipherBlock()),
                               static_cast<size_t>(block));
  };
  int64_t length = 0;
  try {
    // The size already passed the whole-block test above, so a truncation here can only mean the
    // file shrank after it was measured.
    length = reader.PlainLength();
  } catch (const ETruncatedStream&) {
    throw Exception("the file became shorter while it was read");
  } catch (const EFinalBlockRejected&) {
    // Given even so: files that end in the same block are refused alike, one piece of evidence.
    giveFinalBlock();
    throw EPassphraseCheckFailed();
  }
  // Only a length that was read or a rejected block yields the final block; a truncation leaves
  // finalCipherBlock untouched.
  giveFinalBlock();
  // No promised length, or --ignore-size, skips this comparison.
  if (checkSize && item.PromisedPlainLength &&
      static_cast<uint64_t>(length) != *item.PromisedPlainLength) {
    throw Exception("the name promises " + std::to_string(*item.PromisedPlainLength) +
                    " bytes but the file holds " + std::to_string(length) +
                    " (--ignore-size decrypts it anyway)");
  }
  return length;
}

}  // namespace

int64_t CheckFinalBlock(int handle, const WorkItem& item, const CipherKeys& keys, bool checkSize,
                        std::string* finalCipherBlock) {
  HandleRandomAccess input(handle);
  const int64_t size = input.Size();
  return CheckMeasured(input, size, item, keys, checkSize, finalCipherBlock);
}

int64_t CheckFinalBlock(int handle, int64_t size, const WorkItem& item, const CipherKeys& keys,
                        bool checkSize) {
  // Passing size means the file is not measured a second time.
  HandleRandomAccess input(handle, size);
  return CheckMeasured(input, size, item, keys, checkSize, nullptr);
}

FileOutcome CheckFinalBlockOfFile(const WorkItem& item, const CipherKeys& keys, bool checkSize,
                                  std::string* finalCipherBlock) {
  FileOutcome outcome{OutcomeKind::Done, std::string(), 0};
  try {
    const ItemInput input(item);
    outcome.BytesWritten = CheckFinalBlock(input.Handle(), item, keys, checkSize, finalCipherBlock);
  } catch (const EPassphraseCheckFailed& error) {
    // The trailing true sets PassphraseCheckFailed, which keeps damage apart from other failures.
    return {OutcomeKind::Failed, error.Message(), 0, true};
  } catch (const Exception& error) {
    return {OutcomeKind::Failed, error.Message(), 0};
  }
  return outcome;
}

double WrongKeyPassChance(EncryptionMethod method) {
  const int32_t block = CipherMethodFor(method).BlockSize;
  double chance = 0;
  for (int32_t tail = 0; tail < block; ++tail)
    chance += std::pow(256.0, -(block - 1 - tail)) / 256.0;
  return chance;
}

}  // namespace ostrel
