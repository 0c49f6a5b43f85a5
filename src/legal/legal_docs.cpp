/*
 * Builds the terms of service and the privacy policy in Russian and English from literal texts and
 * hands them out either as LegalDoc values or as variant maps. Each text passes through a
 * DocBuilder, which puts the support handle and web site in place of the markers, and compose()
 * picks the document function for a kind and language. legalDoc() builds all four documents once,
 * on its first call, from the build configuration and then returns references into that shared
 * array. makeLegalDoc() takes the same route with the caller's own handle and site and keeps
 * nothing. LegalDocsBridge::document() parses string arguments, reads the shared array and copies
 * the result into nested maps.
 */
#include "legal/legal_docs.h"

#include <QUrl>
#include <QVariantList>

#include <array>
#include <initializer_list>
#include <string_view>

#include "build_config.h"
#include "settings/settings_service.h"

namespace orvex {

namespace {

// Texts name the support handle and the web site through these markers; they are filled in from
// the build configuration when the documents are built.
const QString kSupportHandleToken = QStringLiteral("{supportHandle}");
// Matching is literal and case-sensitive, so a text must contain exactly this spelling, braces
// included. A misspelt marker such as {website} raises no error: the replacement finds nothing and
// the reader sees the raw marker in the document. Renaming a marker therefore means changing each
// text that uses it as well. This one occurs in sections 1, 2, 3, 9 and 11 of the terms and in
// sections 1, 8 and 11 of the policy.
const QString kWebSiteToken = QStringLiteral("{webSite}");

// Converts the build configuration values, which are used here as string views. A view need not
// end in a zero byte, so the length travels with the pointer instead of being searched for.
// DocBuilder::text() handles the document literals separately, because those are plain
// zero-terminated strings.
QString fromUtf8(std::string_view text) {
  // The size of a view is unsigned while Qt counts in the signed qsizetype, hence the explicit
  // conversion. The QString:: qualifier matters: without it the name would refer to this function
  // itself, not to the Qt conversion.
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Holds the two values that vary between builds of a document, so that the four document functions
// contain nothing but wording. Its methods are const and return new strings, which means one
// builder can serve several documents, as it does in legalDoc(). The documents keep no link to the
// builder, and it can be destroyed as soon as they are made.
class DocBuilder {
 public:
  // Both parameters have the same type, so swapping them compiles and would print the web site
  // where the support handle belongs. The order is handle first, then site, as in makeLegalDoc().
  // They are taken by value and moved into the fields, which spares a second copy when the caller
  // passes a temporary.
  DocBuilder(QString supportHandle, QString webSite)
      : _supportHandle(std::move(supportHandle)), _webSite(std::move(webSite)) {}

  // Turns one literal into finished text: decode first, then substitute both markers wherever they
  // occur. With _webSite equal to "abc", the input "• on the web site {webSite};" becomes "• on
  // the web site abc;". A text without markers comes back as it was written. Titles, subtitles and
  // paragraphs all come through here, so a marker works in any of them.
  QString text(const char* utf8) const {
    // The length is found by looking for the terminating zero, so the argument must be a
    // zero-terminated string. The bytes are read as UTF-8, which the Cyrillic texts, the bullets
    // and the long dashes depend on: this source file has to be saved and compiled as UTF-8, or
    // those characters come out garbled.
    QString value = QString::fromUtf8(utf8);
    // Replaces each occurrence, not just the first one. The handle is inserted exactly as given,
    // with no sign added and no check on its form, so it must already look the way readers should
    // see it.
    value.replace(kSupportHandleToken, _supportHandle);
    // Runs on the result of the previous replacement, so the order has a small effect. If the
    // support handle itself contained {webSite}, that marker would be filled in here, whereas a
    // {supportHandle} inside the web site value would stay as it is. Ordinary values contain
    // neither marker, and then the order makes no difference.
    value.replace(kWebSiteToken, _webSite);
    return value;
  }

  // Builds one numbered section from a heading and its paragraphs. In the calls below, a comma
  // decides where a paragraph ends: adjacent literals without a comma between them are joined by
  // the compiler into one string. Dropping a comma silently merges two paragraphs, and adding one
  // in the middle splits a sentence in two. Each wrapped line also needs its own trailing space,
  // since joining adds nothing between the words.
  LegalSection section(const char* title, std::initializer_list<const char*> paragraphs) const {
    // The values are matched by position: the heading comes first, then the paragraphs, which
    // start out empty and are filled by the loop below. Swapping the fields of LegalSection in its
    // declaration would require changing this line too.
    LegalSection result{text(title), {}};
    // Paragraphs are appended in the order they are written, and readers depend on that, since a
    // lead-in such as "The Provider is not liable for:" must come directly before its bullets. An
    // empty list is accepted and gives a section with a heading only.
    for (const char* paragraph : paragraphs) result.paragraphs.append(text(paragraph));
    return result;
  }

 private:
  // Replaces {supportHandle}, which the terms use in sections 4, 10 and 11 and the policy in
  // sections 7 and 11. The texts name Telegram around it, so the value has to be something that
  // makes sense as a Telegram contact.
  QString _supportHandle;
  // Replaces {webSite}. The value is shown in the middle of sentences, and for this reason
  // legalDoc() passes the short form from legalWebSiteDomain() and not the configured string
  // directly. An empty value would simply delete the marker and leave a gap in the sentence.
  QString _webSite;
};

// The public offer, the binding Russian text.
LegalDoc termsRu(const DocBuilder& b) {
  // The three parts are given by position as title, subtitle and sections. Section numbers are
  // typed into the headings and not computed, and the text refers to them: section 4 points to
  // section 5, section 9 points to section 4, and section 2 of the policy points to section 6
  // here. Inserting or moving a section means correcting those references in both languages.
  // Bullets are ordinary paragraphs that begin with "• "; nothing else marks them as list items.
  return LegalDoc{
      b.text("Публичная оферта об оказании услуг доступа к VPN-сервису «Orvex Proxy»"),
      b.text("Редакция от 24.09.2026 · Настоящий документ является публичной офертой в смысле ст. 435 и 437 "
             "Гражданского кодекса Российской Федерации."),
      {
          b.section(
              "1. Стороны и акцепт оферты",
              {
                  "Настоящая публичная оферта (далее — «Оферта») является предложением правообладателя и оператора "
                  "VPN-сервиса «Orvex Proxy» (далее — «Исполнитель») заключить договор об оказании услуг доступа к "
                  "сервису (далее — «Договор») с любым дееспособным физическим лицом (далее — «Пользователь») на "
                  "условиях, изложенных ниже.",
                  "Акцептом Оферты в соответствии с п. 3 ст. 438 Гражданского кодекса Российской Федерации "
                  "признаётся совершение Пользователем любого из следующих действий:",
                  "• регистрация или вход в сервис через настольное приложение, сайт {webSite} или мини-приложение "
                  "в Telegram;",
                  "• пополнение баланса или активация тарифа;",
                  "• фактическое использование сервиса.",
                  "С момента акцепта Договор считается заключённым, а Пользователь — ознакомившимся с Офертой и "
                  "Политикой обработки персональных данных и принявшим их полностью и без оговорок. Если "
                  "Пользователь не согласен с каким-либо условием Оферты, он должен прекратить использование "
                  "сервиса.",
              }),
          b.section("2. Описание услуги",
                    {
                        "Исполнитель предоставляет Пользователю доступ к VPN-сервису «Orvex Proxy» — к защищённым "
                        "зашифрованным соединениям через серверы Исполнителя (далее — «Услуга»). Услуга оказывается в "
                        "объёме выбранного тарифа: с ограничением объёма трафика за расчётный период и количества "
                        "подключённых устройств.",
                        "Пользоваться Услугой и управлять аккаунтом можно:",
                        "• в настольном приложении Orvex Proxy;",
                        "• на сайте {webSite};",
                        "• в мини-приложении Orvex Proxy в Telegram.",
                        "Вход в аккаунт выполняется через Telegram или по одноразовому коду, который направляется на "
                        "адрес электронной почты. Подключение к интернету и совместимое устройство Пользователь "
                        "обеспечивает самостоятельно.",
                        "Исполнитель стремится обеспечить круглосуточную доступность Услуги, но не гарантирует её "
                        "бесперебойную работу. Исполнитель вправе проводить технические работы, менять состав и "
                        "расположение серверов, сохраняя потребительские свойства оплаченного тарифа.",
                    }),
          b.section(
              "3. Тарифы, баланс и оплата",
              {
                  "Услуга оказывается на условиях предоплаты. Стоимость тарифов и дополнительных опций (объём "
                  "трафика, количество устройств, срок) указывается в российских рублях в приложении и на сайте "
                  "{webSite}.",
                  "Для оплаты Пользователь пополняет внутренний баланс аккаунта. Баланс ведётся в рублях, не "
                  "является электронными денежными средствами и может использоваться только для оплаты Услуги. "
                  "Минимальная и максимальная суммы одного пополнения указываются в приложении.",
                  "Платежи принимает платёжный провайдер — банковскими картами, через Систему быстрых платежей и "
                  "другими доступными способами. Данные банковской карты вводятся на стороне платёжного провайдера "
                  "и обрабатываются им по стандартам безопасности платёжных систем; Исполнитель не получает и не "
                  "хранит реквизиты карт.",
                  "Порядок списания средств:",
                  "• при активации тарифа его стоимость за выбранный срок списывается с баланса; если средств "
                  "недостаточно, тариф не активируется до пополнения баланса;",
                  "• если включено автопродление, по окончании оплаченного периода тариф продлевается на следующий "
                  "период со списанием его стоимости с баланса; при недостатке средств тариф не продлевается;",
                  "• автопродление можно отключить в любой момент в настройках приложения или на сайте.",
                  "Бонусы по промокодам и реферальной программе зачисляются на баланс по правилам, опубликованным "
                  "в приложении, и могут использоваться только для оплаты Услуги.",
              }),
          b.section(
              "4. Возврат средств",
              {
                  "Пользователь вправе в любой момент отказаться от Договора и потребовать возврата неиспользованного "
                  "остатка баланса, внесённого собственными денежными средствами, а также стоимости неиспользованной "
                  "части активированного тарифа пропорционально оставшимся полным дням, за вычетом фактически "
                  "понесённых Исполнителем расходов (ст. 32 Закона РФ «О защите прав потребителей»).",
                  "Для возврата необходимо направить запрос в службу поддержки в Telegram ({supportHandle}), "
                  "указав аккаунт и платёж. Возврат производится тем же способом, которым была произведена оплата, "
                  "в течение 10 рабочих дней с момента получения запроса; срок зачисления зависит от банка или "
                  "платёжного провайдера.",
                  "Не подлежат возврату:",
                  "• стоимость Услуги за истекший период пользования;",
                  "• бонусы, начисленные по промокодам и реферальной программе;",
                  "• стоимость периода, в котором доступ был приостановлен из-за нарушения Пользователем раздела 5 "
                  "Оферты.",
                  "Если Услуга была недоступна по вине Исполнителя более 24 часов подряд, Пользователь вправе "
                  "потребовать соразмерного продления тарифа или возврата стоимости этого периода.",
              }),
          b.section(
              "5. Правила допустимого использования",
              {
                  "Пользователь обязуется использовать сервис только в законных целях. Запрещается:",
                  "• совершать с помощью сервиса действия, нарушающие законодательство Российской Федерации или "
                  "страны, в которой находится Пользователь;",
                  "• рассылать спам, распространять вредоносное программное обеспечение, проводить сетевые атаки, "
                  "сканирование портов и попытки несанкционированного доступа к чужим системам;",
                  "• распространять материалы, нарушающие права третьих лиц, в том числе исключительные права;",
                  "• перепродавать доступ к сервису, передавать данные аккаунта третьим лицам или подключать больше "
                  "устройств, чем допускает тариф;",
                  "• создавать чрезмерную нагрузку на инфраструктуру Исполнителя, мешающую работе других "
                  "пользователей.",
                  "При выявлении нарушения Исполнитель вправе приостановить или прекратить доступ к Услуге, "
                  "уведомив Пользователя в приложении или в Telegram.",
              }),
          b.section(
              "6. Политика отсутствия журналов (no-logs)",
              {
                  "Исполнитель не ведёт журналы активности Пользователей. В частности, Исполнитель не записывает и "
                  "не хранит:",
                  "• адреса посещаемых сайтов и содержимое передаваемого трафика;",
                  "• DNS-запросы;",
                  "• IP-адреса, с которых Пользователь подключается к VPN, в привязке к его действиям в сети;",
                  "• время начала и окончания сеансов VPN.",
                  "Для работы тарифа учитываются только обобщённые показатели: суммарный объём трафика за расчётный "
                  "период и количество подключённых устройств. По ним невозможно установить, какие ресурсы посещал "
                  "Пользователь.",
                  "Поскольку такие журналы не создаются, Исполнитель не располагает сведениями о действиях "
                  "Пользователя в сети и не может их кому-либо передать.",
              }),
          b.section(
              "7. Возрастное ограничение",
              {
                  "Сервис предназначен для лиц, достигших 18 лет. Принимая Оферту, Пользователь подтверждает, что "
                  "достиг этого возраста и полностью дееспособен.",
                  "Лица младше 18 лет могут пользоваться сервисом только с согласия родителей или иных законных "
                  "представителей, которые принимают Оферту от своего имени и отвечают за такое использование.",
              }),
          b.section(
              "8. Ограничение ответственности. Форс-мажор",
              {
                  "Услуга предоставляется «как есть». Исполнитель не гарантирует доступность через VPN конкретных "
                  "сайтов и приложений, а также скорость соединения, которая зависит от сети Пользователя и третьих "
                  "лиц.",
                  "Исполнитель не несёт ответственности:",
                  "• за действия Пользователя, совершённые с помощью сервиса, и их последствия;",
                  "• за перебои, вызванные действиями интернет-провайдеров, операторов связи, платёжного "
                  "провайдера, Telegram и иных третьих лиц;",
                  "• за ограничение доступа к сервису по требованию государственных органов.",
                  "Ответственность Исполнителя по Договору ограничена суммой, уплаченной Пользователем за текущий "
                  "оплаченный период, кроме случаев, когда такое ограничение не допускается законом.",
                  "Стороны освобождаются от ответственности за неисполнение обязательств, вызванное "
                  "обстоятельствами непреодолимой силы (п. 3 ст. 401 Гражданского кодекса Российской Федерации): "
                  "стихийными бедствиями, военными действиями, решениями органов власти, массовыми отказами сетей "
                  "связи и электроснабжения. На время действия таких обстоятельств срок исполнения обязательств "
                  "продлевается.",
              }),
          b.section(
              "9. Изменение условий Оферты",
              {
                  "Исполнитель вправе изменять условия Оферты и тарифы. Новая редакция публикуется на сайте "
                  "{webSite} и в приложении и вступает в силу через 7 дней после публикации, если в ней не указан "
                  "более поздний срок.",
                  "Изменение стоимости не затрагивает уже оплаченный и активированный период.",
                  "Продолжение использования сервиса после вступления новой редакции в силу означает согласие с "
                  "ней. При несогласии Пользователь вправе отказаться от Договора и получить возврат по правилам "
                  "раздела 4.",
              }),
          b.section("10. Применимое право и разрешение споров",
                    {
                        "К Договору применяется право Российской Федерации.",
                        "Споры разрешаются путём переговоров. До обращения в суд Пользователь направляет претензию в "
                        "службу поддержки в Telegram ({supportHandle}); Исполнитель отвечает на претензию в течение 30 "
                        "календарных дней с момента её получения.",
                        "Если спор не урегулирован в претензионном порядке, он передаётся в суд по месту нахождения "
                        "Исполнителя, если законодательство о защите прав потребителей не предусматривает иное.",
                    }),
          b.section(
              "11. Контакты и поддержка",
              {
                  "Поддержка Пользователей осуществляется только через Telegram: {supportHandle}. Обращение можно "
                  "также отправить из раздела «Поддержка» приложения — оно поступит той же команде.",
                  "Исполнитель не принимает обращения по телефону и никогда не запрашивает пароли, коды входа и "
                  "данные банковских карт. Сообщения от имени поддержки из других аккаунтов не являются "
                  "официальными.",
                  "Актуальная редакция Оферты размещена на сайте {webSite} и доступна в приложении.",
              }),
      }};
}

// The reference translation of the public offer.
LegalDoc termsEn(const DocBuilder& b) {
  // Follows termsRu() section by section, with the same eleven numbers, so that references between
  // sections hold in both languages. Nothing in the code compares the two texts. A changed figure
  // has to be edited in both by hand, for example the 24 hours of downtime and 10 business days in
  // section 4, the 7 days in section 9 or the 30 calendar days in section 10. The revision date in
  // the subtitle is likewise a separate literal in each document. Quotation marks are escaped
  // here, while the Russian text uses angle quotes that need no escaping.
  return LegalDoc{
      b.text("Terms of Service / Public Offer Agreement — Orvex Proxy"),
      b.text("Reference translation — the Russian text above prevails. Version dated 24.09.2026."),
      {
          b.section(
              "1. Parties and acceptance",
              {
                  "This public offer (the \"Offer\") is a proposal by the right holder and operator of the VPN "
                  "service \"Orvex Proxy\" (the \"Provider\") to conclude an agreement for the provision of access "
                  "to the service (the \"Agreement\") with any legally capable individual (the \"User\") on the "
                  "terms set out below.",
                  "Under Article 438(3) of the Civil Code of the Russian Federation, the Offer is accepted when the "
                  "User does any of the following:",
                  "• registers or signs in to the service through the desktop application, the web site {webSite} "
                  "or the Telegram mini-application;",
                  "• tops up the balance or activates a plan;",
                  "• actually uses the service.",
                  "Upon acceptance the Agreement is concluded, and the User is deemed to have read the Offer and the "
                  "Personal Data Processing Policy and to have accepted them in full and without reservation. A "
                  "User who does not agree with any term of the Offer must stop using the service.",
              }),
          b.section(
              "2. Service description",
              {
                  "The Provider gives the User access to the VPN service \"Orvex Proxy\": protected, encrypted "
                  "connections through the Provider's servers (the \"Service\"). The Service is provided within the "
                  "chosen plan, with a limit on the traffic volume per billing period and on the number of "
                  "connected devices.",
                  "The Service can be used and the account managed:",
                  "• in the Orvex Proxy desktop application;",
                  "• on the web site {webSite};",
                  "• in the Orvex Proxy mini-application in Telegram.",
                  "Sign-in is through Telegram or with a one-time code sent to an e-mail address. The User provides "
                  "their own internet connection and a compatible device.",
                  "The Provider strives to keep the Service available around the clock but does not guarantee "
                  "uninterrupted operation. The Provider may carry out maintenance and change the set and location "
                  "of its servers while preserving the features of the paid plan.",
              }),
          b.section(
              "3. Plans, balance and payments",
              {
                  "The Service is prepaid. Prices of plans and of additional options (traffic volume, number of "
                  "devices, term) are stated in Russian roubles in the application and on the web site {webSite}.",
                  "To pay, the User tops up the internal balance of the account. The balance is kept in roubles, is "
                  "not electronic money and can be used only to pay for the Service. The minimum and maximum amount "
                  "of a single top-up are shown in the application.",
                  "Payments are accepted by the payment provider: by bank card, through the Faster Payments System "
                  "(SBP) and by other available methods. Card data is entered on the payment provider's side and "
                  "processed by it under the security standards of the payment systems; the Provider neither "
                  "receives nor stores card details.",
                  "Charges are made as follows:",
                  "• when a plan is activated, its price for the chosen term is deducted from the balance; if the "
                  "balance is insufficient, the plan is not activated until the balance is topped up;",
                  "• if auto-renewal is on, at the end of the paid period the plan is renewed for the next period "
                  "and its price is deducted from the balance; if the balance is insufficient, the plan is not "
                  "renewed;",
                  "• auto-renewal can be turned off at any time in the application's settings or on the web site.",
                  "Bonuses from promo codes and the referral programme are credited to the balance under the rules "
                  "published in the application and can be used only to pay for the Service.",
              }),
          b.section(
              "4. Refunds",
              {
                  "The User may withdraw from the Agreement at any time and request a refund of the unused balance "
                  "paid in with their own funds, and of the unused part of an activated plan in proportion to the "
                  "full days remaining, less the costs actually incurred by the Provider (Article 32 of the Russian "
                  "Federation Law \"On Consumer Rights Protection\").",
                  "To request a refund, write to support on Telegram ({supportHandle}) naming the account and the "
                  "payment. Refunds are made by the method used for payment within 10 business days of receipt of "
                  "the request; the time the funds take to arrive depends on the bank or the payment provider.",
                  "The following are not refundable:",
                  "• the price of the Service for the period already used;",
                  "• bonuses credited from promo codes and the referral programme;",
                  "• the price of a period in which access was suspended because the User breached section 5 of the "
                  "Offer.",
                  "If the Service was unavailable through the Provider's fault for more than 24 hours in a row, the "
                  "User may request a proportional extension of the plan or a refund of the price of that period.",
              }),
          b.section(
              "5. Acceptable use",
              {
                  "The User undertakes to use the service for lawful purposes only. It is prohibited to:",
                  "• use the service for actions that violate the laws of the Russian Federation or of the country "
                  "where the User is located;",
                  "• send spam, distribute malware, carry out network attacks, port scans or attempts at "
                  "unauthorised access to other systems;",
                  "• distribute material that infringes the rights of third parties, including exclusive rights;",
                  "• resell access to the service, share account credentials with third parties or connect more "
                  "devices than the plan allows;",
                  "• place an excessive load on the Provider's infrastructure that disrupts other users.",
                  "If a breach is detected, the Provider may suspend or terminate access to the Service, notifying "
                  "the User in the application or on Telegram.",
              }),
          b.section(
              "6. No-logs statement",
              {
                  "The Provider keeps no activity logs of Users. In particular, the Provider does not record or "
                  "store:",
                  "• the addresses of visited sites or the content of transmitted traffic;",
                  "• DNS queries;",
                  "• the IP addresses from which the User connects to the VPN, linked to their activity online;",
                  "• the start and end times of VPN sessions.",
                  "Only aggregate figures are counted for the plan: the total traffic volume per billing period and "
                  "the number of connected devices. They cannot reveal which resources the User visited.",
                  "Since no such logs are created, the Provider holds no information about the User's activity "
                  "online and cannot hand it over to anyone.",
              }),
          b.section(
              "7. Age restriction",
              {
                  "The service is intended for persons aged 18 or over. By accepting the Offer, the User confirms "
                  "that they have reached that age and have full legal capacity.",
                  "Persons under 18 may use the service only with the consent of their parents or other legal "
                  "representatives, who accept the Offer in their own name and are responsible for such use.",
              }),
          b.section(
              "8. Limitation of liability. Force majeure",
              {
                  "The Service is provided \"as is\". The Provider does not guarantee that particular sites and "
                  "applications are reachable through the VPN, nor the connection speed, which depends on the "
                  "User's network and on third parties.",
                  "The Provider is not liable for:",
                  "• the User's actions performed with the service and their consequences;",
                  "• interruptions caused by internet service providers, telecom operators, the payment provider, "
                  "Telegram or other third parties;",
                  "• restriction of access to the service at the demand of public authorities.",
                  "The Provider's liability under the Agreement is limited to the amount paid by the User for the "
                  "current paid period, except where the law does not permit such a limitation.",
                  "The parties are released from liability for failure to perform caused by force majeure (Article "
                  "401(3) of the Civil Code of the Russian Federation): natural disasters, hostilities, decisions of "
                  "public authorities, large-scale failures of communication networks and power supply. The time "
                  "for performance is extended for as long as such circumstances last.",
              }),
          b.section(
              "9. Amendments",
              {
                  "The Provider may amend the Offer and the prices. A new version is published on the web site "
                  "{webSite} and in the application and takes effect 7 days after publication unless it states a "
                  "later date.",
                  "A price change does not affect a period already paid for and activated.",
                  "Continued use of the service after a new version takes effect means acceptance of it. A User who "
                  "does not agree may withdraw from the Agreement and obtain a refund under section 4.",
              }),
          b.section(
              "10. Governing law and disputes",
              {
                  "The Agreement is governed by the law of the Russian Federation.",
                  "Disputes are settled by negotiation. Before going to court, the User sends a claim to support on "
                  "Telegram ({supportHandle}); the Provider answers the claim within 30 calendar days of its "
                  "receipt.",
                  "A dispute not settled through the claim procedure is referred to the court at the Provider's "
                  "location, unless consumer protection law provides otherwise.",
              }),
          b.section(
              "11. Contacts and support",
              {
                  "User support is provided only through Telegram: {supportHandle}. A ticket can also be sent from "
                  "the Support section of the application; it reaches the same team.",
                  "The Provider does not take requests by telephone and never asks for passwords, sign-in codes or "
                  "bank card data. Messages on behalf of support from other accounts are not official.",
                  "The current version of the Offer is published on the web site {webSite} and is available in the "
                  "application.",
              }),
      }};
}

// The personal data processing policy, the binding Russian text.
LegalDoc privacyRu(const DocBuilder& b) {
  // Several sections describe how the application and its server behave, so a change in that
  // behaviour calls for a change of wording here. Section 8 says where the session token, settings
  // and connection file are kept, section 6 gives the retention periods (30 days, 5 years, 1 year
  // and 14 days), and section 2 lists the data collected. Section 4 refers to section 7 for
  // withdrawing consent, and section 2 refers to section 6 of the offer, so renumbering either
  // document affects this text.
  return LegalDoc{
      b.text("Политика обработки персональных данных"),
      b.text("Редакция от 24.09.2026 · Составлена в соответствии с Федеральным законом от 27.07.2006 № 152-ФЗ «О "
             "персональных данных»."),
      {
          b.section(
              "1. Оператор персональных данных",
              {
                  "Настоящая Политика определяет порядок обработки и меры защиты персональных данных пользователей "
                  "VPN-сервиса «Orvex Proxy» (далее — «Сервис») и разработана в соответствии с Федеральным законом "
                  "от 27.07.2006 № 152-ФЗ «О персональных данных» (далее — «Закон»).",
                  "Оператором персональных данных является правообладатель и оператор Сервиса, указанный в "
                  "Публичной оферте как Исполнитель (далее — «Оператор»).",
                  "Политика применяется к данным, которые Оператор получает при использовании Сервиса через "
                  "настольное приложение, сайт {webSite} и мини-приложение в Telegram. Используя Сервис, "
                  "Пользователь подтверждает, что ознакомился с Политикой.",
              }),
          b.section(
              "2. Состав обрабатываемых данных",
              {
                  "Оператор обрабатывает только данные, необходимые для оказания услуги:",
                  "• идентификатор, имя пользователя и отображаемое имя в Telegram — при входе через Telegram;",
                  "• адрес электронной почты — если Пользователь входит по коду или привязал почту к аккаунту;",
                  "• случайный идентификатор устройства, который создаёт приложение, и количество подключённых "
                  "устройств;",
                  "• сведения о тарифе, балансе, платежах (сумма, дата, статус), промокодах и участии в реферальной "
                  "программе;",
                  "• суммарный объём трафика за расчётный период;",
                  "• тексты обращений в поддержку и указанный в них контакт для ответа;",
                  "• IP-адрес и время обращений к серверу приложения — для защиты от злоупотреблений.",
                  "Оператор не обрабатывает специальные категории персональных данных и биометрические данные, не "
                  "получает реквизиты банковских карт и не ведёт журналы действий Пользователя в сети (раздел 6 "
                  "Публичной оферты).",
              }),
          b.section(
              "3. Цели обработки",
              {
                  "Персональные данные обрабатываются в следующих целях:",
                  "• регистрация, идентификация Пользователя и вход в аккаунт;",
                  "• предоставление доступа к VPN-сервису в пределах тарифа, учёт трафика и устройств;",
                  "• ведение баланса, приём платежей, автопродление тарифа, начисление бонусов по промокодам и "
                  "реферальной программе;",
                  "• ответы на обращения в поддержку;",
                  "• уведомления об окончании тарифа и о работе Сервиса;",
                  "• исполнение обязанностей, установленных законодательством Российской Федерации, в том числе в "
                  "области бухгалтерского учёта;",
                  "• предотвращение мошенничества и злоупотреблений, обеспечение безопасности Сервиса.",
              }),
          b.section(
              "4. Правовые основания обработки",
              {
                  "Оператор обрабатывает персональные данные на основаниях, предусмотренных ч. 1 ст. 6 Закона:",
                  "• исполнение договора, стороной которого является Пользователь (Публичная оферта), — п. 5;",
                  "• согласие Пользователя — для данных, которые не требуются для исполнения договора, например "
                  "привязанного к аккаунту адреса электронной почты или контакта для ответа в обращении, — п. 1;",
                  "• исполнение обязанностей, возложенных на Оператора законом, — п. 2;",
                  "• осуществление прав и законных интересов Оператора, в том числе защита Сервиса от "
                  "злоупотреблений, при условии что не нарушаются права и свободы Пользователя, — п. 7.",
                  "Согласие даётся при акцепте Публичной оферты или при вводе соответствующих данных и может быть "
                  "отозвано в порядке, указанном в разделе 7.",
              }),
          b.section(
              "5. Место хранения, порядок обработки и третьи лица",
              {
                  "Запись, систематизация, накопление, хранение, уточнение и извлечение персональных данных граждан "
                  "Российской Федерации осуществляются с использованием баз данных, находящихся на территории "
                  "Российской Федерации (ч. 5 ст. 18 Закона).",
                  "Обработка ведётся с использованием средств автоматизации. Доступ к данным имеют только "
                  "уполномоченные сотрудники Оператора и только в объёме, необходимом для их работы. VPN-серверы, "
                  "через которые проходит трафик Пользователя, персональные данные и журналы активности не хранят.",
                  "Оператор передаёт данные третьим лицам только в объёме, необходимом для оказания услуги:",
                  "• платёжному провайдеру — сумму и идентификатор платежа; данные банковской карты Пользователь "
                  "вводит непосредственно на стороне платёжного провайдера, который обрабатывает их самостоятельно;",
                  "• Telegram — при входе через Telegram и общении со службой поддержки; такая обработка "
                  "регулируется также правилами Telegram;",
                  "• государственным органам — только в случаях и в порядке, прямо предусмотренных законом.",
                  "Оператор не осуществляет трансграничную передачу персональных данных. Данные, которые "
                  "Пользователь сам передаёт Telegram, пользуясь его сервисами, обрабатываются Telegram по его "
                  "правилам.",
              }),
          b.section(
              "6. Сроки хранения",
              {
                  "Персональные данные хранятся не дольше, чем этого требуют цели обработки:",
                  "• данные аккаунта — до удаления аккаунта и 30 дней после него для завершения расчётов;",
                  "• сведения о платежах — в течение сроков, установленных законодательством о бухгалтерском учёте "
                  "и о налогах (как правило, 5 лет);",
                  "• обращения в поддержку — 1 год после последнего сообщения;",
                  "• IP-адреса и время обращений к серверу приложения — не более 14 дней.",
                  "По истечении сроков или по достижении целей обработки данные уничтожаются или обезличиваются. "
                  "Аккаунт можно удалить в приложении, в разделе «Профиль»; подписка, история трафика и рефералы "
                  "при этом удаляются безвозвратно.",
              }),
          b.section(
              "7. Права субъекта персональных данных",
              {
                  "Пользователь вправе:",
                  "• получать сведения об обработке своих персональных данных (ст. 14 Закона);",
                  "• требовать уточнения, блокирования или уничтожения данных, если они неполны, устарели, неточны, "
                  "незаконно получены или не нужны для заявленной цели обработки;",
                  "• отозвать согласие на обработку персональных данных;",
                  "• обжаловать действия или бездействие Оператора в Роскомнадзоре или в суде.",
                  "Запросы направляются через службу поддержки в Telegram ({supportHandle}). Оператор отвечает на "
                  "запрос в течение 10 рабочих дней с момента его получения; этот срок может быть продлён не более "
                  "чем на 5 рабочих дней, о чём Пользователю сообщаются причины.",
                  "Отзыв согласия или удаление данных, без которых договор не может быть исполнен, делает дальнейшее "
                  "оказание услуги невозможным.",
              }),
          b.section(
              "8. Файлы cookie и локальное хранилище",
              {
                  "Сайт {webSite} использует только технически необходимые файлы cookie — для входа в аккаунт и "
                  "сохранения настроек. Рекламные и сторонние аналитические cookie не используются.",
                  "Настольное приложение хранит на устройстве Пользователя:",
                  "• токен сеанса — в защищённом хранилище учётных данных операционной системы;",
                  "• настройки (язык, параметры подключения, выбранную группу серверов) и случайный идентификатор "
                  "устройства — в локальном хранилище настроек;",
                  "• файл конфигурации подключения — в папке временных файлов пользователя.",
                  "Мини-приложение в Telegram использует хранилище, предоставляемое Telegram, только для поддержания "
                  "сеанса. Выход из аккаунта удаляет токен сеанса с устройства.",
              }),
          b.section(
              "9. Отсутствие продажи данных",
              {
                  "Оператор не продаёт, не сдаёт в аренду и не передаёт персональные данные Пользователей третьим "
                  "лицам в рекламных или маркетинговых целях.",
                  "Оператор не использует данные для показа персонализированной рекламы и не встраивает в "
                  "приложение сторонние рекламные и трекинговые модули.",
              }),
          b.section(
              "10. Меры защиты данных",
              {
                  "Оператор принимает правовые, организационные и технические меры для защиты персональных данных "
                  "от неправомерного доступа, изменения, распространения и уничтожения (ст. 18.1 и 19 Закона), в том "
                  "числе:",
                  "• шифрование соединений между приложением и сервером по протоколу TLS;",
                  "• хранение токена сеанса в защищённом хранилище операционной системы;",
                  "• разграничение доступа сотрудников к данным и учёт такого доступа;",
                  "• своевременное обновление программного обеспечения и устранение уязвимостей;",
                  "• сбор минимально необходимого объёма данных.",
                  "При выявлении утечки персональных данных Оператор уведомляет Роскомнадзор в сроки, установленные "
                  "ч. 3.1 ст. 21 Закона, и принимает меры по устранению её последствий.",
              }),
          b.section(
              "11. Изменение Политики и контакты",
              {
                  "Оператор вправе изменять Политику. Новая редакция публикуется на сайте {webSite} и в приложении "
                  "и вступает в силу с момента публикации, если в ней не указано иное.",
                  "Вопросы об обработке персональных данных и запросы субъектов персональных данных принимаются "
                  "только через службу поддержки в Telegram: {supportHandle}.",
                  "Действующая редакция Политики постоянно доступна на сайте {webSite} и в приложении.",
              }),
      }};
}

// The reference translation of the policy.
LegalDoc privacyEn(const DocBuilder& b) {
  // Keeps the section numbers of privacyRu(), and with them the references to section 7 here and
  // to section 6 of the offer. Citations of the law are written the English way, with the part in
  // brackets after the article: "ч. 1 ст. 6" becomes Article 6(1), and "ч. 3.1 ст. 21" becomes
  // Article 21(3.1). When a citation, a period or a list item changes in the Russian policy, the
  // matching place here must be edited as well, because the two are independent literals.
  return LegalDoc{
      b.text("Privacy Policy / Personal Data Processing Policy — Orvex Proxy"),
      b.text("Reference translation — the Russian text prevails. Version dated 24.09.2026."),
      {
          b.section(
              "1. Data operator",
              {
                  "This Policy sets out how the personal data of users of the VPN service \"Orvex Proxy\" (the "
                  "\"Service\") is processed and protected, and is drawn up in accordance with Federal Law No. "
                  "152-FZ \"On Personal Data\" of 27.07.2006 (the \"Law\").",
                  "The operator of the personal data is the right holder and operator of the Service, named as the "
                  "Provider in the Public Offer (the \"Operator\").",
                  "The Policy applies to data that the Operator receives when the Service is used through the "
                  "desktop application, the web site {webSite} and the Telegram mini-application. By using the "
                  "Service, the User confirms that they have read the Policy.",
              }),
          b.section("2. Data we process",
                    {
                        "The Operator processes only the data needed to provide the service:",
                        "• the Telegram identifier, username and display name, when signing in through Telegram;",
                        "• the e-mail address, if the User signs in with a code or has linked an e-mail address to the "
                        "account;",
                        "• a random device identifier created by the application, and the number of connected devices;",
                        "• information on the plan, the balance, payments (amount, date, status), promo codes and "
                        "participation in the referral programme;",
                        "• the total traffic volume per billing period;",
                        "• the texts of support tickets and the reply contact given in them;",
                        "• the IP address and time of requests to the application's server, to protect against abuse.",
                        "The Operator does not process special categories of personal data or biometric data, does not "
                        "receive bank card details and keeps no logs of the User's activity online (section 6 of the "
                        "Public Offer).",
                    }),
          b.section("3. Purposes of processing",
                    {
                        "Personal data is processed for the following purposes:",
                        "• registering and identifying the User and signing in to the account;",
                        "• providing access to the VPN service within the plan, and counting traffic and devices;",
                        "• keeping the balance, accepting payments, renewing the plan automatically, and crediting "
                        "bonuses from promo codes and the referral programme;",
                        "• answering support tickets;",
                        "• notifications about the end of the plan and about the Service;",
                        "• meeting obligations under the laws of the Russian Federation, including accounting;",
                        "• preventing fraud and abuse and keeping the Service secure.",
                    }),
          b.section(
              "4. Legal basis",
              {
                  "The Operator processes personal data on the grounds provided by Article 6(1) of the Law:",
                  "• performance of a contract to which the User is a party (the Public Offer), item 5;",
                  "• the User's consent, for data not required to perform the contract, such as an e-mail address "
                  "linked to the account or the reply contact in a ticket, item 1;",
                  "• performance of obligations imposed on the Operator by law, item 2;",
                  "• exercise of the Operator's rights and legitimate interests, including protecting the Service "
                  "from abuse, provided that the User's rights and freedoms are not violated, item 7.",
                  "Consent is given on acceptance of the Public Offer or on entering the data concerned, and may be "
                  "withdrawn as described in section 7.",
              }),
          b.section(
              "5. Storage location, processing and third parties",
              {
                  "The recording, systematisation, accumulation, storage, clarification and retrieval of the "
                  "personal data of citizens of the Russian Federation are carried out using databases located in "
                  "the Russian Federation (Article 18(5) of the Law).",
                  "Processing is automated. Only authorised staff of the Operator have access to the data, and only "
                  "to the extent their work requires. The VPN servers that carry the User's traffic store neither "
                  "personal data nor activity logs.",
                  "The Operator passes data to third parties only to the extent needed to provide the service:",
                  "• to the payment provider: the amount and identifier of the payment; the User enters card data "
                  "directly on the payment provider's side, and the payment provider processes it on its own "
                  "account;",
                  "• to Telegram: when signing in through Telegram and when talking to support; such processing is "
                  "also governed by Telegram's rules;",
                  "• to public authorities: only in the cases and in the manner expressly provided by law.",
                  "The Operator does not transfer personal data across borders. Data that the User gives to "
                  "Telegram themselves, when using its services, is processed by Telegram under its own rules.",
              }),
          b.section(
              "6. Retention",
              {
                  "Personal data is kept no longer than the purposes of processing require:",
                  "• account data: until the account is deleted and for 30 days after that to complete "
                  "settlements;",
                  "• payment records: for the periods set by accounting and tax law (as a rule, 5 years);",
                  "• support tickets: 1 year after the last message;",
                  "• IP addresses and times of requests to the application's server: no more than 14 days.",
                  "When these periods expire or the purposes are achieved, the data is destroyed or anonymised. The "
                  "account can be deleted in the application, in the Profile section; the subscription, traffic "
                  "history and referrals are then removed permanently.",
              }),
          b.section(
              "7. Your rights",
              {
                  "The User has the right to:",
                  "• obtain information about the processing of their personal data (Article 14 of the Law);",
                  "• demand that data be clarified, blocked or destroyed if it is incomplete, outdated, inaccurate, "
                  "unlawfully obtained or not needed for the stated purpose of processing;",
                  "• withdraw consent to the processing of personal data;",
                  "• appeal against the Operator's actions or inaction to Roskomnadzor or to a court.",
                  "Requests are sent through support on Telegram ({supportHandle}). The Operator answers a request "
                  "within 10 business days of receipt; this period may be extended by no more than 5 business days, "
                  "and the User is told the reasons.",
                  "Withdrawing consent or deleting data without which the contract cannot be performed makes further "
                  "provision of the service impossible.",
              }),
          b.section("8. Cookies and local storage",
                    {
                        "The web site {webSite} uses only strictly necessary cookies, to sign in to the account and to "
                        "remember settings. No advertising or third-party analytics cookies are used.",
                        "The desktop application keeps on the User's device:",
                        "• the session token, in the operating system's secure credential store;",
                        "• the settings (language, connection options, chosen server group) and a random device "
                        "identifier, in the local settings store;",
                        "• the connection configuration file, in the user's temporary files folder.",
                        "The Telegram mini-application uses the storage provided by Telegram only to keep the session. "
                        "Signing out removes the session token from the device.",
                    }),
          b.section("9. No sale of data",
                    {
                        "The Operator does not sell, rent out or pass Users' personal data to third parties for "
                        "advertising or marketing purposes.",
                        "The Operator does not use the data to show personalised advertising and does not embed "
                        "third-party advertising or tracking modules in the application.",
                    }),
          b.section(
              "10. Security measures",
              {
                  "The Operator takes legal, organisational and technical measures to protect personal data against "
                  "unlawful access, alteration, disclosure and destruction (Articles 18.1 and 19 of the Law), "
                  "including:",
                  "• encryption of connections between the application and the server with TLS;",
                  "• keeping the session token in the operating system's secure store;",
                  "• restricting staff access to the data and recording such access;",
                  "• timely software updates and fixing of vulnerabilities;",
                  "• collecting the minimum data necessary.",
                  "If a personal data breach is detected, the Operator notifies Roskomnadzor within the time limits "
                  "set by Article 21(3.1) of the Law and takes steps to remedy its consequences.",
              }),
          b.section(
              "11. Policy changes and contacts",
              {
                  "The Operator may amend the Policy. A new version is published on the web site {webSite} and in "
                  "the application and takes effect on publication unless it states otherwise.",
                  "Questions about the processing of personal data and requests from data subjects are accepted only "
                  "through support on Telegram: {supportHandle}.",
                  "The current version of the Policy is always available on the web site {webSite} and in the "
                  "application.",
              }),
      }};
}

// The single place that maps a kind and a language to a document function, shared by the cached
// path in legalDoc() and the uncached one in makeLegalDoc(), so both return the same wording. It
// builds a new document on each call and stores nothing. For example, privacy with ru calls
// privacyRu(), and terms with en calls termsEn(). It stands after the four document functions
// because they have no earlier declarations.
LegalDoc compose(LegalDocKind kind, AppLanguage language, const DocBuilder& builder) {
  // Only ru selects the Russian texts; any other language value gets the English ones. A language
  // added to AppLanguage would therefore show English here without a compile error, and legalDoc()
  // would send it to the English entries as well, since its index makes the same test.
  const bool russian = language == AppLanguage::ru;
  // The conditional operator evaluates just the chosen side, so asking for one language does not
  // build the other. That matters because each document function decodes and scans every one of
  // its paragraphs.
  if (kind == LegalDocKind::privacy) return russian ? privacyRu(builder) : privacyEn(builder);
  // Reached for every kind other than privacy, which makes the terms the default.
  // legalDocKindName() and the index in legalDoc() use the same rule. If a third kind is added,
  // all three places have to change, or it will quietly be treated as the terms.
  return russian ? termsRu(builder) : termsEn(builder);
}

}  // namespace

// The inverse of legalDocKindFromName(): for terms and privacy, passing the returned name to that
// function gives the same kind back. The two spellings are written out separately in each
// function, so a renamed or added kind has to be changed in both for the round trip to keep
// working.
QString legalDocKindName(LegalDocKind kind) {
  // There is no empty or error result; a value that is not privacy is reported as "terms". The
  // names are fixed lower-case identifiers for use by code and are not translated, unlike the
  // document titles.
  return kind == LegalDocKind::privacy ? QStringLiteral("privacy") : QStringLiteral("terms");
}

// Reads a kind from text that comes from outside the type system, as in
// LegalDocsBridge::document(). The comparison is exact: "terms" and "privacy" are accepted, while
// "Terms", " terms" and an empty string all give an empty optional. Unlike compose(), it does not
// fall back to the terms, so a mistyped name can be told apart from a real request.
std::optional<LegalDocKind> legalDocKindFromName(const QString& name) {
  // The u prefix makes this a UTF-16 literal, the form in which QString stores its text, so the
  // two are compared directly without decoding or building a temporary string.
  if (name == u"terms") return LegalDocKind::terms;
  if (name == u"privacy") return LegalDocKind::privacy;
  // Callers have to test the result before using it, because dereferencing an empty optional is
  // undefined behaviour. document() does so by returning early.
  return std::nullopt;
}

// Shortens the configured web site to the form printed inside sentences: the host, plus the port
// if one was written. The scheme, user name, path and query are left out. A full address with host
// abc, port 8080 and some path gives "abc:8080"; the same address without a port gives "abc". A
// value that is already a bare name is returned as it is, so the configuration may hold either
// form.
QString legalWebSiteDomain() {
  // Kept in a variable of its own because it is used twice: it is parsed below, and it is also the
  // fallback result when parsing finds no host.
  const QString configured = fromUtf8(build::kWebSite);
  // Parsing is left to QUrl so that the host and port are separated by the usual URL rules and not
  // by searching for slashes and colons. QUrl does not throw on malformed input; it yields an
  // object with empty parts, which the next check deals with.
  const QUrl url(configured);
  // A name written without a scheme and the two slashes has no host part for QUrl, which takes it
  // for a path. So "abc" arrives here with an empty host and is returned unchanged. Without this
  // check such a value would produce an empty string, and the sentences that mention the web site
  // would lose its name.
  if (url.host().isEmpty()) return configured;
  // QUrl reports -1 when the address contains no port and does not fill in the default of the
  // scheme. A port therefore appears only if it was written in the configuration, and one that was
  // written is kept even if it equals the default: an explicit 443 gives "abc:443". The test for a
  // negative value also prevents ":-1" from being printed.
  return url.port() < 0 ? url.host() : url.host() + QLatin1Char(':') + QString::number(url.port());
}

// Builds a single document with values supplied by the caller, without reading the build
// configuration or touching the array behind legalDoc(). The web site is inserted exactly as
// passed and does not go through legalWebSiteDomain(), so a caller who has a full address must
// shorten it first if the short form is wanted. The result is returned by value and belongs to the
// caller, and every call repeats the whole construction.
LegalDoc makeLegalDoc(LegalDocKind kind, AppLanguage language, const QString& supportHandle,
                      const QString& webSiteDomain) {
  // The temporary builder lives until the end of this full expression, which covers the entire
  // call to compose(), so passing it by reference is valid. The returned document holds finished
  // strings and does not refer back to it.
  return compose(kind, language, DocBuilder(supportHandle, webSiteDomain));
}

// Returns a reference into storage that lasts until the program's static objects are destroyed, so
// callers may keep it and need not copy. The first call does the work for all four documents,
// whichever one was asked for, and later calls only compute an index. Different arguments lead to
// different entries, while repeated calls with the same arguments return the same object.
const LegalDoc& legalDoc(LegalDocKind kind, AppLanguage language) {
  // The language guarantees that a local static is initialised once, even if several threads make
  // the first call together; the others wait until it is ready. The lambda is called on the spot
  // so that the array can be const and still be filled with the help of a local builder. After
  // that the documents do not change, so concurrent reading needs no lock.
  static const std::array<LegalDoc, 4> documents = [] {
    // One builder is shared by the four documents, so they all show the same handle and site, and
    // the configured address is parsed only once. It goes away when the lambda returns, by which
    // time its values have been written into the texts.
    const DocBuilder builder(fromUtf8(build::kSupportHandle), legalWebSiteDomain());
    // The order of these entries is a contract with the index expression in the return statement:
    // English terms at 0, Russian terms at 1, English policy at 2, Russian policy at 3. Reordering
    // them would compile and return the wrong document. The arguments here are spelled out in full
    // and not derived from the position, so this list can be checked against the formula by eye.
    return std::array<LegalDoc, 4>{compose(LegalDocKind::terms, AppLanguage::en, builder),
                                   compose(LegalDocKind::terms, AppLanguage::ru, builder),
                                   compose(LegalDocKind::privacy, AppLanguage::en, builder),
                                   compose(LegalDocKind::privacy, AppLanguage::ru, builder)};
  }();
  // The kind contributes 0 or 2 and the language 0 or 1, which gives each pair its own slot. The
  // Russian policy is 2 + 1 = 3, the English policy 2 + 0 = 2 and the Russian terms 0 + 1 = 1. The
  // result always lies between 0 and 3, so the unchecked array access stays in range even for an
  // unexpected enum value, which lands on the terms or on English just as in compose(). A new kind
  // or language needs a new array size, new entries and a new formula together.
  return documents[(kind == LegalDocKind::privacy ? 2 : 0) + (language == AppLanguage::ru ? 1 : 0)];
}

// Offers the documents to callers that work with strings and variants and do not know the C++
// types. The outer map has the keys title, subtitle and sections; sections is a list of maps, each
// with title and paragraphs. The keys are looked up by name at run time, so renaming one breaks
// its readers without a compile error. The map is assembled anew on each call, although the texts
// themselves come from the shared documents.
QVariantMap LegalDocsBridge::document(const QString& kind, const QString& languageCode) const {
  const auto parsed = legalDocKindFromName(kind);
  // An unknown kind gives an empty map, not an error and not the terms. Callers can recognise it
  // by the absence of the title key. The check must come before the optional is dereferenced
  // below.
  if (!parsed) return {};
  // Binding to a reference avoids copying the whole document, and it stays valid because
  // legalDoc() returns an entry of its static array. The language code is translated by
  // appLanguageFromCode(), and this function does no check of its own on it; only the kind can
  // lead to the empty result.
  const LegalDoc& doc = legalDoc(*parsed, appLanguageFromCode(languageCode));
  // Each section has to be wrapped separately, because the generic list holds QVariant values and
  // the LegalSection structures are turned into maps whose fields can be read by key.
  QVariantList sections;
  // The final number of entries is known, since each section yields exactly one map, so room is
  // set aside once and the list need not grow while it is being filled. This affects speed only;
  // the result would be the same without it.
  sections.reserve(doc.sections.size());
  // The list keeps the order of the document, so the entry at index 0 is the section whose heading
  // starts with "1." and the one at index 10 starts with "11.". The number is already part of the
  // heading text, so a view that adds its own numbering would show it twice.
  for (const LegalSection& section : doc.sections)
    sections.append(
        QVariantMap{{QStringLiteral("title"), section.title}, {QStringLiteral("paragraphs"), section.paragraphs}});
  // The section list is stored as one value under its key and stays a nested list. QVariantMap
  // sorts its entries by key, so going through it yields sections, subtitle, title and not the
  // order written here; readers should fetch the parts by name. The map holds its own values, and
  // changing it does not alter the shared document.
  return {{QStringLiteral("title"), doc.title},
          {QStringLiteral("subtitle"), doc.subtitle},
          {QStringLiteral("sections"), sections}};
}

}  // namespace orvex
