// What the typer writes: the table of calls, one row per sample, and the
// summary it prints on standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "type/typing.h"

namespace tagsnp::type {

// Header "sample call status candidates mismatches", tab-separated, then
// one row per sample: the best candidate as the call, the status, every
// candidate best first and their mismatches, comma-separated ('-' for
// call, candidates and mismatches when there is none).
std::string typingTable(const TypeModel& model, std::span<const std::string> samples,
                        std::span<const TypingCall> calls);

// "N SAMPLES typed at T tag SNPs: U unique, A ambiguous, X none", and when
// some samples have a truth (one key, or a sorted pair), how those fared.
// `truths` holds one entry per sample, empty where the truth is unknown.
std::string typingSummary(const TypeModel& model, std::size_t tagCount,
                          const std::string& samplesWord, std::span<const TypingCall> calls,
                          std::span<const std::vector<std::int64_t>> truths);

}  // namespace tagsnp::type
