#pragma once

#include <cstddef>
#include <cstdint>

// The client's decoders of outside input, each driven with arbitrary bytes. An entry returns
// normally when the decoder accepted the input or refused it the documented way; anything else
// (an undocumented exception, a broken invariant) aborts, so libFuzzer and the regression test
// both see it.
namespace orvex::fuzz {

using Entry = int (*)(const std::uint8_t* data, std::size_t size);

int profileBody(const std::uint8_t* data, std::size_t size);
int vpnConfigBody(const std::uint8_t* data, std::size_t size);
int telegramBody(const std::uint8_t* data, std::size_t size);
int ticketsBody(const std::uint8_t* data, std::size_t size);
int errorBody(const std::uint8_t* data, std::size_t size);
int singboxConfig(const std::uint8_t* data, std::size_t size);
int singboxOutput(const std::uint8_t* data, std::size_t size);

struct Target {
  const char* name;
  Entry entry;
};

inline constexpr Target kTargets[] = {
    {"profile", profileBody},          {"vpn_config", vpnConfigBody}, {"telegram", telegramBody},
    {"tickets", ticketsBody},          {"error_detail", errorBody},   {"singbox_config", singboxConfig},
    {"singbox_output", singboxOutput},
};

}  // namespace orvex::fuzz
