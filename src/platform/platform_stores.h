#pragma once

namespace orvex {

class PreferencesStore;
class SecureStore;

// The process's stores, set once by the entry point (tests set their own). Every TokenStore and
// HwidStore instance works on these, so any number of them see the same values.
struct PlatformStores {
  static inline PreferencesStore* preferences = nullptr;
  static inline SecureStore* secure = nullptr;
};

}  // namespace orvex
