#include <array>

#include "l10n/app_strings.h"

namespace orvex {

namespace {

// key, English, Russian. Section labels are stored in capitals; progress texts end in "…".
constexpr std::array<AppStringRow, 238> kRows{{
    // common
    {"common.cancel", "Cancel", "Отмена"},
    {"common.delete", "Delete", "Удалить"},
    {"common.copy", "Copy", "Копировать"},
    {"common.copied", "Copied", "Скопировано"},
    {"common.close", "Close", "Закрыть"},

    // legal
    {"legal.group", "LEGAL", "ДОКУМЕНТЫ"},
    {"legal.termsOfService", "Terms of Service", "Условия использования"},
    {"legal.privacyPolicy", "Privacy Policy", "Политика конфиденциальности"},

    // login
    {"login.welcome", "Welcome to OrvexProxy", "Добро пожаловать в OrvexProxy"},
    {"login.subtitle", "Radi Ziri", "Radi Ziri"},
    {"login.apple", "Sign in with Apple", "Войти через Apple"},
    {"login.telegram", "Sign in with Telegram", "Войти через Telegram"},
    {"login.telegramWaiting", "Waiting for you to confirm in Telegram…", "Ждём подтверждения в Telegram…"},
    {"login.telegramNotOpened", "Telegram did not open on this computer.", "Telegram не открылся на этом компьютере."},
    {"login.telegramOpenByHand", "Open this link in Telegram on any device to sign in:",
     "Откройте эту ссылку в Telegram на любом устройстве, чтобы войти:"},
    {"login.copyLink", "Copy link", "Скопировать ссылку"},
    {"login.orEmail", "or continue with email", "или войдите по почте"},
    {"login.emailLabel", "Email address", "Адрес электронной почты"},
    {"login.codeLabel", "6-digit code", "6-значный код"},
    {"login.sendCode", "Send code", "Отправить код"},
    {"login.verify", "Verify & sign in", "Подтвердить и войти"},
    {"login.resend", "Resend code", "Отправить код ещё раз"},
    {"login.resendIn", "Resend in", "Повторная отправка через"},
    {"login.terms", "By continuing you agree to our Terms of Service and Privacy Policy",
     "Продолжая, вы принимаете Условия использования и Политику конфиденциальности"},
    {"login.termsPrefix", "By continuing you agree to our", "Продолжая, вы принимаете документы:"},
    {"login.termsAnd", "and", "и"},
    {"login.unavailable", "This sign-in method is not available yet.", "Этот способ входа пока недоступен."},

    // home
    {"home.connect", "Connect", "Подключить"},
    {"home.disconnect", "Disconnect", "Отключить"},
    {"home.connecting", "Connecting…", "Подключение…"},
    {"home.disconnecting", "Disconnecting…", "Отключение…"},
    {"home.switching", "Switching to {0}…", "Переключение на {0}…"},
    {"home.connected", "Connected", "Подключено"},
    {"home.disconnected", "Disconnected", "Не подключено"},
    {"home.plan", "PLAN", "ТАРИФ"},
    {"home.devices", "DEVICES", "УСТРОЙСТВА"},
    {"home.expires", "EXPIRES", "ДЕЙСТВУЕТ ДО"},
    {"home.daysLeft", "DAYS LEFT", "ОСТАЛОСЬ ДНЕЙ"},
    {"home.server", "SERVER", "СЕРВЕР"},
    {"home.renewPlan", "RENEW PLAN", "ПРОДЛИТЬ ТАРИФ"},
    {"home.getPlan", "GET PLAN", "ОФОРМИТЬ ТАРИФ"},
    {"home.planActive", "Subscription active", "Подписка активна"},
    {"home.planInactive", "Subscription inactive", "Подписка неактивна"},
    {"home.noPlanNotice", "No active plan. You can manage your subscription from your account.",
     "Нет активного плана. Управлять подпиской можно в вашем аккаунте."},
    {"home.manage.open", "Manage", "Управление"},
    {"home.manage.daysLeft", "DAYS LEFT", "ОСТАЛОСЬ ДНЕЙ"},
    {"home.manage.gbUsed", "GB USED", "ИСПОЛЬЗОВАНО ГБ"},
    {"home.manage.devices", "DEVICES", "УСТРОЙСТВА"},
    {"home.manage.renewOn", "RENEW ON", "ПРОДЛЕНИЕ"},
    {"home.manage.topUp", "Top up", "Пополнить"},
    {"home.manage.devicesRow", "Devices", "Устройства"},
    {"home.manage.plan", "Plan", "Тариф"},
    {"home.manage.expiresOn", "Expires on", "Действует до"},
    {"home.manage.balanceCovers", "Balance covers", "Баланса хватит на"},
    {"home.manage.daysUnit", "days", "дн."},

    // server
    {"server.title", "Server", "Сервер"},
    {"server.refresh", "Refresh", "Обновить"},
    {"server.allServers", "All servers", "Все серверы"},
    {"server.auto", "Auto", "Авто"},
    {"server.auto.desc", "Fastest server automatically", "Автовыбор самого быстрого сервера"},
    {"server.fast", "Fast", "Быстрый"},
    {"server.fast.desc", "Best throughput", "Максимальная скорость"},
    {"server.stable", "Stable", "Стабильный"},
    {"server.stable.desc", "For everyday browsing", "Для повседневного использования"},
    {"server.mobile", "Mobile", "Мобильный"},
    {"server.mobile.desc", "Tuned for mobile networks", "Оптимизирован для мобильных сетей"},
    {"server.secure", "Secure", "Защищённый"},
    {"server.secure.desc", "Maximum privacy", "Максимальная приватность"},
    {"server.stealth", "Stealth", "Стелс"},
    {"server.stealth.desc", "Bypasses blocking", "Обходит блокировки"},
    {"server.maxStealth", "Max Stealth", "Макс Стелс"},
    {"server.maxStealth.desc", "Aggressive DPI obfuscation", "Усиленная маскировка от DPI"},
    {"server.live", "LIVE", "ОНЛАЙН"},

    // profile
    {"profile.protection", "PROTECTION", "ЗАЩИТА"},
    {"profile.killSwitch", "Kill switch", "Kill Switch"},
    {"profile.killSwitch.desc", "Block internet if the VPN drops", "Блокировать интернет при обрыве VPN"},
    {"profile.dpiDirect", "No Ads Youtube", "YouTube без рекламы"},
    {"profile.dpiDirect.desc", "YouTube and Discord with no ads, at full speed",
     "YouTube и Discord без рекламы и на полной скорости"},
    {"profile.email", "Email", "Почта"},
    {"profile.email.notLinked", "Not linked", "Не привязана"},
    {"profile.email.linked", "Linked", "Почта привязана"},
    {"profile.email.enter", "Enter your e-mail address.", "Введите адрес электронной почты."},
    {"profile.email.codeSent", "We sent a 6-digit code to your Telegram.",
     "Мы отправили 6-значный код в ваш Telegram."},
    {"profile.email.enterCode", "Enter the 6-digit code", "Введите 6-значный код"},
    {"profile.email.taken", "This e-mail is already linked to another account.",
     "Эта почта уже привязана к другому аккаунту."},
    {"profile.email.wrongCode", "Wrong code. Please try again.", "Неверный код. Попробуйте ещё раз."},
    {"profile.email.sendCode", "Send code", "Отправить код"},
    {"profile.email.link", "Link", "Привязать"},
    {"profile.devices.reset", "Reset devices", "Сбросить устройства"},
    {"profile.devices.reset.confirm", "Forget all registered devices? You'll need to reconnect them.",
     "Забыть все устройства? Их нужно будет подключить заново."},
    {"profile.devices.reset.action", "Reset", "Сбросить"},
    {"profile.devices.reset.done", "Devices reset", "Устройства сброшены"},
    {"profile.on", "On", "Вкл."},
    {"profile.off", "Off", "Выкл."},
    {"profile.autoConnect", "Auto-connect", "Автоподключение"},
    {"profile.autoConnect.desc", "Connect automatically on app start", "Подключаться при запуске приложения"},
    {"profile.general", "GENERAL", "ОБЩИЕ"},
    {"profile.perApp", "Per-app VPN", "VPN для приложений"},
    {"profile.perApp.desc", "Choose which apps use the VPN", "Выберите, какие приложения работают через VPN"},
    {"profile.language", "Language", "Язык"},
    {"profile.legal", "LEGAL & SUPPORT", "ДОКУМЕНТЫ И ПОДДЕРЖКА"},
    {"profile.privacy", "Privacy Policy", "Политика конфиденциальности"},
    {"profile.terms", "Terms of Use", "Условия использования"},
    {"profile.support", "Support", "Поддержка"},
    {"profile.support.desc", "Write to the team", "Написать команде"},
    {"profile.plan", "PLAN", "ТАРИФ"},
    {"profile.session", "SESSION", "СЕАНС"},
    {"profile.sessionSubtitle", "App session", "Сеанс в приложении"},
    {"profile.sessionValue", "Signed in in the OrvexProxy app", "Вы вошли в приложение OrvexProxy"},
    {"profile.active", "ACTIVE", "АКТИВЕН"},
    {"profile.inactive", "INACTIVE", "НЕАКТИВЕН"},
    {"profile.signOut", "Sign out", "Выйти"},
    {"profile.deleteAccount", "Delete account", "Удалить аккаунт"},
    {"profile.delete.title", "Delete account?", "Удалить аккаунт?"},
    {"profile.delete.body",
     "This cannot be undone. Your subscription, traffic history and referrals will be permanently removed.",
     "Действие необратимо. Подписка, история трафика и рефералы будут удалены навсегда."},
    {"profile.delete.hint", "Type DELETE to confirm", "Введите УДАЛИТЬ для подтверждения"},
    {"profile.delete.word", "DELETE", "УДАЛИТЬ"},

    // settings
    {"settings.title", "Settings", "Настройки"},
    {"settings.subscription", "SUBSCRIPTION", "ПОДПИСКА"},
    {"settings.connection", "CONNECTION", "ПОДКЛЮЧЕНИЕ"},
    {"settings.support", "SUPPORT", "ПОДДЕРЖКА"},
    {"settings.autoRenew", "Auto-renew", "Автопродление"},
    {"settings.autoRenew.desc", "Renew the plan automatically", "Продлевать тариф автоматически"},
    {"settings.adsBlock", "Full Ad Block", "Полная блокировка рекламы"},
    {"settings.adsBlock.desc", "Blocks ads and trackers everywhere", "Блокирует рекламу и трекеры везде"},
    {"settings.notifications", "Notifications", "Уведомления"},
    {"settings.notifications.desc", "Plan expiry and connection alerts", "Окончание тарифа и статус подключения"},
    {"settings.appearance", "Appearance", "Оформление"},
    {"settings.appearance.value", "Dark", "Тёмное"},
    {"settings.contactSupport", "Contact support", "Написать в поддержку"},
    {"settings.contactSupport.desc", "Send a ticket to the team", "Отправить обращение команде"},
    {"settings.telegramSupport", "Telegram support", "Поддержка в Telegram"},

    // perapp
    {"perapp.description", "Choose the apps whose traffic goes through the VPN; all other apps connect directly.",
     "Выберите приложения, трафик которых пойдёт через VPN; остальные будут работать напрямую."},

    // sub
    {"sub.noActivePlan", "No active plan", "Нет активного плана"},
    {"sub.trafficRemaining", "Traffic remaining", "Остаток трафика"},
    {"sub.of", "of", "из"},
    {"sub.cost", "Cost", "Стоимость"},
    {"sub.perMonth", "/month", "/мес."},
    {"sub.perDay", "per day", "в день"},
    {"sub.configure", "CONFIGURE", "НАСТРОЙКА"},
    {"sub.dataVolume", "DATA VOLUME", "ОБЪЁМ ТРАФИКА"},
    {"sub.deviceCount", "DEVICE COUNT", "КОЛИЧЕСТВО УСТРОЙСТВ"},
    {"sub.months", "MONTHS", "СРОК"},
    {"sub.monthlyReset", "Monthly traffic reset", "Трафик обновляется каждый месяц"},
    {"sub.autoRenew", "AUTO-RENEW", "АВТОПРОДЛЕНИЕ"},
    {"sub.bestValue", "BEST VALUE", "ВЫГОДНЕЕ ВСЕГО"},
    {"sub.gb", "GB", "ГБ"},
    {"sub.device.one", "device", "устройство"},
    {"sub.device.few", "devices", "устройства"},
    {"sub.device.many", "devices", "устройств"},
    {"sub.month.one", "month", "месяц"},
    {"sub.month.few", "months", "месяца"},
    {"sub.month.many", "months", "месяцев"},
    {"sub.configuration", "Configuration", "Конфигурация"},
    {"sub.dataFee", "Data fee", "Доплата за трафик"},
    {"sub.deviceFee", "Device fee", "Доплата за устройства"},
    {"sub.totalDue", "Total due", "К оплате"},
    {"sub.activating", "ACTIVATING…", "АКТИВАЦИЯ…"},
    {"sub.buyPlan", "BUY PLAN", "КУПИТЬ ТАРИФ"},
    {"sub.managedNote", "Purchases are managed from your Orvex account.",
     "Покупки оформляются в вашем аккаунте Orvex."},
    {"sub.notice.topUpRange", "Amount must be {0}–{1} ₽.",
     "Сумма должна быть от {0} до {1} ₽."},
    {"sub.notice.toppedUp", "Balance topped up by {0} ₽.", "Баланс пополнен на {0} ₽."},
    {"sub.notice.insufficientActivate", "Insufficient balance — top up to activate {0}.",
     "Недостаточно средств — пополните баланс, чтобы активировать тариф {0}."},
    {"sub.notice.activated", "Plan activated: {0}.", "Тариф активирован: {0}."},
    {"sub.notice.insufficientBuy", "Insufficient balance — top up to buy {0}.",
     "Недостаточно средств — пополните баланс, чтобы купить {0}."},
    {"sub.notice.extraApplied", "{0} applied to your subscription.", "{0} добавлено к подписке."},

    // bonus
    {"bonus.program", "Referral program", "Реферальная программа"},
    {"bonus.totalReferrals", "TOTAL REFERRALS", "ВСЕГО РЕФЕРАЛОВ"},
    {"bonus.activeReferrals", "ACTIVE REFERRALS", "АКТИВНЫХ РЕФЕРАЛОВ"},
    {"bonus.earnings", "TOTAL EARNINGS", "ВСЕГО ЗАРАБОТАНО"},
    {"bonus.commission", "COMMISSION", "ВОЗНАГРАЖДЕНИЕ"},
    {"bonus.commissionValue", "10% of referral payments", "10% от платежей рефералов"},
    {"bonus.link.title", "Your referral link", "Ваша реферальная ссылка"},
    {"bonus.link.code", "REFERRAL CODE", "РЕФЕРАЛЬНЫЙ КОД"},
    {"bonus.link.invite", "INVITE LINK", "ССЫЛКА-ПРИГЛАШЕНИЕ"},
    {"bonus.link.copy", "Copy link", "Скопировать ссылку"},
    {"bonus.link.copied", "Copied!", "Скопировано!"},
    {"bonus.apply.title", "Have a friend's code?", "Есть код друга?"},
    {"bonus.apply.field", "Referral code (digits only)", "Реферальный код (только цифры)"},
    {"bonus.apply.button", "Apply", "Применить"},
    {"bonus.apply.success", "Code applied! You'll both get rewarded after your first top-up.",
     "Код применён! Вы оба получите бонус после первого пополнения."},
    {"bonus.apply.notFound", "Code not found. Check the digits and try again.",
     "Код не найден. Проверьте цифры и попробуйте снова."},
    {"bonus.apply.own", "You can't use your own code.", "Нельзя использовать свой собственный код."},
    {"bonus.apply.already", "A referral code is already applied to your account.",
     "К вашему аккаунту уже применён код."},
    {"bonus.apply.rateLimited", "Too many attempts. Please wait a moment.",
     "Слишком много попыток. Подождите немного."},
    {"bonus.apply.invalid", "Digits only, up to 20 characters.", "Только цифры, до 20 символов."},
    {"bonus.apply.error", "Could not apply the code. Please try again.",
     "Не удалось применить код. Попробуйте ещё раз."},
    {"bonus.reward", "100 ₽ for each friend who tops up 350+ ₽, then 10% of their payments monthly",
     "100 ₽ за каждого друга, пополнившего баланс от 350 ₽, а затем 10% от его платежей каждый "
     "месяц"},
    {"bonus.referrals.title", "My referrals", "Мои рефералы"},
    {"bonus.referrals.empty", "No referrals yet — share your link to start.",
     "Рефералов пока нет — поделитесь ссылкой, чтобы начать."},
    {"bonus.earnings.title", "Earnings history", "История начислений"},
    {"bonus.earnings.empty", "No payouts yet.", "Начислений пока нет."},

    // devices
    {"devices.title", "Devices", "Устройства"},
    {"devices.yourDevices", "Your devices", "Ваши устройства"},
    {"devices.slotsInUse", "{0} of {1} slots in use", "Занято {0} из {1} слотов"},
    {"devices.slot", "DEVICE SLOT {0}", "СЛОТ УСТРОЙСТВА {0}"},
    {"devices.deviceN", "Device {0}", "Устройство {0}"},
    {"devices.getConfig", "Get config", "Получить конфиг"},
    {"devices.configTitle", "Device {0} config", "Конфиг устройства {0}"},
    {"devices.configBody",
     "Per-device configurations will be delivered once the service supports them. Below is the built-in list of "
     "server groups.",
     "Выдача конфигов для отдельных устройств появится, когда её поддержит сервис. Ниже — встроенный список групп "
     "серверов."},
    {"devices.configSoon", "Config for {0} coming soon", "Конфиг для {0} скоро появится"},
    {"devices.empty", "No devices linked yet.", "Пока нет подключённых устройств."},

    // support
    {"support.title", "Support", "Поддержка"},
    {"support.intro",
     "Describe the problem and we will get back to you. Tickets are delivered to the Orvex support team on Telegram "
     "({supportHandle}).",
     "Опишите проблему, и мы вам ответим. Обращения получает команда поддержки Orvex в Telegram ({supportHandle})."},
    {"support.hint", "How can we help?", "Чем можем помочь?"},
    {"support.contactHint", "Reply contact (email or @telegram)", "Контакт для ответа (почта или @telegram)"},
    {"support.error", "Something went wrong — please try again.", "Что-то пошло не так — попробуйте ещё раз."},
    {"support.sending", "SENDING…", "ОТПРАВКА…"},
    {"support.send", "SEND TICKET", "ОТПРАВИТЬ ОБРАЩЕНИЕ"},
    {"support.direct", "Or message {supportHandle} directly", "Или напишите напрямую: {supportHandle}"},
    {"support.sent", "Ticket sent", "Обращение отправлено"},
    {"support.myTickets", "My tickets", "Мои обращения"},
    {"support.noTickets", "No tickets yet — replies from support will appear here.",
     "Обращений пока нет — ответы поддержки появятся здесь."},
    {"support.you", "You", "Вы"},
    {"support.team", "Support", "Поддержка"},
    {"support.reference", "Reference {0}", "Номер {0}"},
    {"support.keepRef", "Keep the reference — quote it if you follow up on Telegram.",
     "Сохраните номер — назовите его, если будете писать нам в Telegram."},
    {"support.another", "WRITE ANOTHER", "НАПИСАТЬ ЕЩЁ"},

    // account
    {"account.title", "Account", "Аккаунт"},
    {"account.noPlan", "No active plan", "Нет активного плана"},
    {"account.daysLeft", "Days left", "Осталось дней"},
    {"account.daysValue", "{0} days", "{0} дн."},
    {"account.plan", "Plan", "Тариф"},
    {"account.trafficUsed", "Traffic used", "Использовано трафика"},
    {"account.invite", "Invite friends", "Пригласить друзей"},
    {"account.invite.desc", "Share your referral code and earn bonuses",
     "Делитесь реферальным кодом и получайте бонусы"},
    {"account.referralSoon", "Referral sharing coming soon", "Отправка реферального кода скоро появится"},

    // balance
    {"balance.title", "Balance", "Баланс"},
    {"balance.yours", "YOUR BALANCE", "ВАШ БАЛАНС"},
    {"balance.promo", "PROMO CODE", "ПРОМОКОД"},
    {"balance.promoHint", "Enter promo code", "Введите промокод"},
    {"balance.activating", "Activating…", "Активация…"},
    {"balance.activate", "Activate", "Активировать"},
    {"balance.methods", "Payment methods", "Способы оплаты"},
    {"balance.min", "Min", "Мин."},
    {"balance.max", "Max", "Макс."},
    {"balance.customHint", "Custom amount (150–25000 ₽)", "Своя сумма (150–25000 ₽)"},
    {"balance.appleNote", "Top-ups are managed from your Orvex account on the web.",
     "Пополнение баланса доступно в вашем аккаунте Orvex на сайте."},
}};

// A short row array would leave empty rows at its end; a pasted row could repeat a key.
// Texts the client needs beyond the service's table; kept apart so that table stays as issued.
constexpr std::array<AppStringRow, 51> kClientRows{{
    {"profile.delete.sessionKept",
     "Your account was deleted, but the saved session could not be removed from this device.",
     "Аккаунт удалён, но сохранённый вход не удалось убрать с этого устройства."},
    {"login.sessionNotStored",
     "Could not save the session on this computer: the system's credential store is unavailable.",
     "Не удалось сохранить сеанс на этом компьютере: системное хранилище учётных данных недоступно."},
    {"tray.show", "Show window", "Показать окно"},
    {"tray.quit", "Quit", "Выйти"},
    {"tray.stillRunning.title", "OrvexProxy is still running", "OrvexProxy продолжает работать"},
    {"tray.stillRunning.body",
     "The window is closed, but the client keeps running in the tray. Choose Quit in the tray menu to exit.",
     "Окно закрыто, но клиент продолжает работать в трее. Чтобы выйти, выберите «Выйти» в меню трея."},
    {"tray.dropped.title", "VPN connection lost", "VPN-соединение потеряно"},
    {"tray.dropped.body", "The tunnel stopped without your request. Your traffic is no longer protected.",
     "Туннель остановился без вашей команды. Ваш трафик больше не защищён."},
    {"tray.planExpires.title", "Your plan ends soon", "Тариф скоро закончится"},
    {"tray.planExpires.body", "Days left on your plan: {0}. Renew it to stay protected.",
     "Дней до окончания тарифа: {0}. Продлите его, чтобы оставаться под защитой."},
    {"tray.planExpired.title", "Your plan has ended", "Тариф закончился"},
    {"tray.planExpired.body", "Renew your plan to keep using the VPN.",
     "Продлите тариф, чтобы продолжить пользоваться VPN."},
    {"tray.engineLog", "Engine log", "Журнал движка"},
    {"enginelog.title", "Engine log", "Журнал движка"},
    {"enginelog.empty", "No engine output yet.", "Движок пока ничего не вывел."},
    {"tray.droppedBlocked.body",
     "The tunnel stopped without your request. The kill switch is blocking the internet until you reconnect or "
     "choose Unblock.",
     "Туннель остановился без вашей команды. Kill Switch блокирует интернет, пока вы не переподключитесь или не "
     "выберете «Разблокировать»."},
    {"killswitch.unavailable.rights", "Not active: needs administrator rights",
     "Не действует: нужны права администратора"},
    {"killswitch.unavailable.tool", "Not active: the system firewall (nftables) is missing",
     "Не действует: нет системного брандмауэра (nftables)"},
    {"killswitch.failed", "Not active: the system refused the block", "Не действует: система не приняла блокировку"},
    {"killswitch.kept", "The update was refused: the earlier block still holds",
     "Обновление не принято: действует прежняя блокировка"},
    {"killswitch.lost", "Not active: another program removed the block and it could not be put back",
     "Не действует: другая программа сняла блокировку, вернуть её не удалось"},
    {"killswitch.foreign", "Another running OrvexProxy holds the block; this one leaves it alone",
     "Блокировку держит другой запущенный OrvexProxy; этот её не трогает"},
    {"killswitch.unsafeFolder",
     "Warning: the app's folder can be changed without administrator rights. Install OrvexProxy with its installer "
     "into Program Files.",
     "Внимание: папку приложения можно изменить без прав администратора. Установите OrvexProxy установщиком в "
     "Program Files."},
    {"killswitch.blocked", "Internet blocked by the kill switch", "Интернет заблокирован Kill Switch"},
    {"killswitch.unblock", "Unblock", "Разблокировать"},
    // names a screen reader gives controls that show only an icon or a picture
    {"a11y.back", "Back", "Назад"},
    {"a11y.settings", "Settings", "Настройки"},
    {"a11y.tabs", "Sections", "Разделы"},
    {"a11y.tab.home", "Home", "Главная"},
    {"a11y.tab.bonuses", "Bonuses", "Бонусы"},
    {"a11y.tab.profile", "Profile", "Профиль"},
    {"a11y.serverPicker", "Server: {0}", "Сервер: {0}"},
    {"a11y.refreshPings", "Refresh pings", "Обновить пинг"},
    {"a11y.tiers", "Plan tier", "Уровень тарифа"},
    {"a11y.balance", "Balance: {0}", "Баланс: {0}"},
    {"a11y.managePlan", "Manage plan", "Управление тарифом"},
    {"settings.autoReconnect", "Reconnect automatically", "Автопереподключение"},
    {"settings.autoReconnect.desc", "Bring the tunnel back after a drop", "Восстанавливать туннель после обрыва"},
    {"settings.startAtLogin", "Start at login", "Запускать при входе в систему"},
    {"settings.startAtLogin.desc", "Start in the tray when you sign in", "Запускаться в трее при входе в систему"},
    {"settings.startAtLogin.failed", "Could not change the start at login: {0}",
     "Не удалось изменить запуск при входе: {0}"},
    {"home.reconnecting", "Reconnecting…", "Переподключение…"},
    {"tray.droppedReconnecting.body", "The tunnel stopped without your request. Reconnecting…",
     "Туннель остановился без вашей команды. Переподключение…"},
    {"tray.droppedReconnectingBlocked.body",
     "The tunnel stopped without your request. Reconnecting; the kill switch keeps the internet blocked until the "
     "tunnel is back.",
     "Туннель остановился без вашей команды. Идёт переподключение; Kill Switch блокирует интернет, пока туннель не "
     "восстановится."},
    {"enginelog.save", "Save to file", "Сохранить"},
    {"tray.reconnectStopped.title", "Reconnecting stopped", "Переподключение остановлено"},
    {"tray.reconnectStopped.repeating",
     "The connection dropped again right after it came back up. Connect again when you are ready.",
     "Соединение снова оборвалось сразу после восстановления. Подключитесь снова, когда будете готовы."},
    {"tray.reconnectStopped.refused", "The service did not accept this account. Open OrvexProxy to see why.",
     "Сервис не принял этот аккаунт. Откройте OrvexProxy, чтобы узнать причину."},
    {"enginelog.saveTitle", "Save the log", "Сохранение журнала"},
    {"enginelog.saved", "Saved to {0}", "Сохранено в {0}"},
    {"enginelog.saveFailed", "Could not save the log: {0}", "Не удалось сохранить журнал: {0}"},
}};

// Lets the checks below treat the two arrays as one list, with the client rows after the shipped
// ones, which is also the order builtIn joins them in. The result refers to the arrays themselves,
// so no row is copied. The caller must keep `i` below kAllRows, as there is no range test here: an
// index past the end is an error during constant evaluation and undefined behaviour at run time.
constexpr const AppStringRow& rowAt(std::size_t i) {
  // With 233 shipped rows, index 232 is the last of them, "balance.appleNote". Index 233 becomes
  // 233 - 233 = 0 and gives the first client row, "profile.delete.sessionKept", and index 255
  // becomes 22 and gives the last one, "killswitch.unblock". The subtraction is reached only when
  // `i` is at least kRows.size(), so the unsigned result cannot wrap around.
  return i < kRows.size() ? kRows[i] : kClientRows[i - kRows.size()];
}
// 233 + 23 = 256 rows at present. The sum is taken from the arrays, so the checks follow when an
// array's declared size changes. Adding a row means raising that size by hand: with too small a
// size the extra initialiser does not compile, and with too large a size the spare entry is
// value-initialised to three empty views, which everyRowComplete then finds.
constexpr std::size_t kAllRows = kRows.size() + kClientRows.size();

// Guards against gaps that would not show up as errors at run time. AppStringTable leaves an empty
// text out of that language's map, so a row without Russian would quietly appear in English, and a
// row without English would show its bare key to an English user. The test looks at emptiness
// alone: a text of one space passes, and placeholders are not compared between the languages, so
// whoever edits "{0} of {1} slots in use" has to keep both numbers in the Russian text as well.
constexpr bool everyRowComplete() {
  // Walks the joined sequence instead of a single array, so the client rows meet the same demand
  // as the shipped ones. If the shipped array held one row fewer than its declared 233, the loop
  // would stop at index 232, where the key is already empty.
  for (std::size_t i = 0; i < kAllRows; ++i)
    if (rowAt(i).key.empty() || rowAt(i).en.empty() || rowAt(i).ru.empty()) return false;
  // Reached only after all three fields of each row were found non-empty. Two empty arrays would
  // get here too, as the loop would have nothing to reject.
  return true;
}
// Checks keys across both arrays together, since a client row could repeat a shipped key as easily
// as a neighbouring one. AppStringTable keeps the first row it meets for a key, so without this
// check the later row's text would be dropped without a sign. Only keys have to differ, and texts
// may repeat: "tray.engineLog" and "enginelog.title" both read "Engine log". The comparison is
// exact and minds upper and lower case, so keys that differ only in case count as two, just as
// they do in the lookup map.
constexpr bool keysUnique() {
  // The inner index starts one past the outer, so a row never meets itself and a pair is compared
  // once. For 256 rows that makes 256 * 255 / 2 = 32640 comparisons, and for the last row, 255,
  // the inner loop does not run at all. The work grows with the square of the row count and is
  // done by the compiler, which limits the steps of a constant evaluation, so a much larger table
  // could need a higher limit or a sorted comparison.
  for (std::size_t i = 0; i < kAllRows; ++i)
    for (std::size_t j = i + 1; j < kAllRows; ++j)
      if (rowAt(i).key == rowAt(j).key) return false;
  // Reached when no pair matched. A match leaves both loops at once, so the result tells that some
  // key is repeated but not which one.
  return true;
}
// Runs during compilation and costs nothing when the program starts. It works because the arrays
// and the functions it calls are constexpr; a row built from a run-time value would no longer
// compile here. The message cannot name the faulty row, so after a failure look first at the rows
// just edited and at the declared array sizes.
static_assert(everyRowComplete(), "every row needs a key, an English and a Russian text");
// Kept apart from the completeness check so that the build error tells the two mistakes apart. An
// array declared two or more entries too large fails both, because its spare rows all have the
// same empty key; in that case correct the size before searching for a repeated key.
static_assert(keysUnique(), "a key appears twice in the string table");

}  // namespace

// The array has internal linkage, so other source files reach the shipped rows only through this
// function. The span is read-only and carries its own length, so callers do not depend on the
// number 233. The rows come out as written: "{supportHandle}" is still in the support texts here,
// and code that reads the span directly instead of going through AppStringTable will see it.
std::span<const AppStringRow> appStringRows() {
  // The array converts to a span that points at it, with nothing copied. It has static storage, so
  // the span and the views in its rows stay valid for the whole run. builtIn takes begin() and
  // end() from two separate calls, which works only because both calls return the same array; a
  // container built anew for each call would give it iterators that do not belong together.
  return kRows;
}

// Gives the second part of the built-in table. As builtIn appends these rows after the shipped
// ones, their keys come last in the key list of both languages. A client row cannot be used to
// override a shipped text: the repeated key would fail the uniqueness check, and the table would
// keep the earlier row in any case. To change a shipped text, edit its own row.
std::span<const AppStringRow> clientStringRows() {
  // Constant-initialised like the shipped rows, so the span can be used even while other files'
  // static objects are still being set up. The same need for one lasting array applies, because
  // builtIn calls this function twice as well, once for each end of the range.
  return kClientRows;
}

}  // namespace orvex
