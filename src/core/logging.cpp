/*
 * Defines the categories the header declares. Their names share a prefix, so one Qt filter rule
 * such as orvex.*.debug=false covers them together.
 */
#include "core/logging.h"

Q_LOGGING_CATEGORY(lcApp, "orvex.app")
Q_LOGGING_CATEGORY(lcSettings, "orvex.settings")
Q_LOGGING_CATEGORY(lcPlatform, "orvex.platform")
Q_LOGGING_CATEGORY(lcApi, "orvex.api")
Q_LOGGING_CATEGORY(lcAuth, "orvex.auth")
Q_LOGGING_CATEGORY(lcVpn, "orvex.vpn")
Q_LOGGING_CATEGORY(lcEngine, "orvex.engine")
Q_LOGGING_CATEGORY(lcBilling, "orvex.billing")
Q_LOGGING_CATEGORY(lcSupport, "orvex.support")
Q_LOGGING_CATEGORY(lcRouter, "orvex.router")
Q_LOGGING_CATEGORY(lcUi, "orvex.ui")
