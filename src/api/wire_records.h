/*
 * Holds the plain value types that carry sign-in, account, plan and support data from the JSON
 * decoders to the rest of the client. A profile may contain a plan, and the account summary
 * flattens the two into one record.
 */
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace orvex {

// Records decoded from the backend's answers. Immutable values; every field has its default.

struct TelegramSession {
  QString token;
  QString deepLink;
  std::chrono::seconds expiresIn{600};
};

enum class TelegramSessionStatus { pending, approved, expired };

struct TelegramSessionPoll {
  TelegramSessionStatus status = TelegramSessionStatus::pending;
  // Separate from `status`, so a reader has to test it even after an approval.
  std::optional<QString> accessToken;
};

struct AppPlan {
  bool active = false;
  std::optional<QString> name;
  int daysLeft = 0;
  int trafficUsedGb = 0;
  int trafficLimitGb = 0;
  int devicesUsed = 0;
  int devicesLimit = 0;
  bool autoRenew = false;
  std::optional<QDateTime> expiresAt;
  std::optional<int> dailyPriceRub;
};

struct AppProfile {
  QString id;
  QString displayName;
  std::optional<QString> username;
  std::optional<QString> email;
  int balanceRub = 0;
  std::optional<QString> referralCode;
  int referralsTotal = 0;
  int referralsConfirmed = 0;
  int referralRewardRub = 100;
  // Absent differs from a plan whose `active` is false; test the optional before reading it.
  std::optional<AppPlan> plan;
};

// The signed-in account summary, derived from an AppProfile.
struct AppUser {
  QString displayName;
  std::optional<QString> email;
  bool isActive = false;
  std::optional<QString> planName;
  int daysLeft = 0;
  int trafficUsedGb = 0;
  int trafficLimitGb = 0;
  // Starts at 1 with a limit of 5, where AppPlan starts both at 0, so default values of the two
  // records don't match.
  int devicesUsed = 1;
  int devicesLimit = 5;
  std::optional<QString> referralCode;
};

struct SupportTicketReply {
  QString body;
};

struct SupportTicketThread {
  QString code;
  QString subject;
  QString message;
  QList<SupportTicketReply> replies;
};

}  // namespace orvex
