// Reads an application's accessibility tree over AT-SPI, as a screen reader does, and prints the
// showing part of it, one node a line: depth, role, name, and the states that matter here.
//   atspi-tree <application name>               print the tree
//   atspi-tree <application name> press <name>  run the first action of the first showing node so named
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

// AT-SPI names an accessible object by the bus name of the process that owns it and an object path
// inside that process. Both halves are needed for a call.
struct Ref {
  QString service;
  QDBusObjectPath path;
};

}  // namespace

// The macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Ref)

namespace {

// The program just reads references, but qDBusRegisterMetaType needs the writing operator as well
// as the reading one.
QDBusArgument& operator<<(QDBusArgument& out, const Ref& ref) {
  out.beginStructure();
  out << ref.service << ref.path;
  out.endStructure();
  return out;
}
// The fields must be taken in the order in which they travel: service first, then path.
const QDBusArgument& operator>>(const QDBusArgument& in, Ref& ref) {
  in.beginStructure();
  in >> ref.service >> ref.path;
  in.endStructure();
  return in;
}

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// AT-SPI's state numbers.
enum State { Checked = 4, Focusable = 11, Focused = 12, Showing = 25, Visible = 30 };

struct Reader {
  QDBusConnection bus;
  QTextStream out{stdout};

  // Blocks for up to five seconds. An error or a timeout comes back as a message of another type
  // than ReplyMessage, so callers check the type before they touch the arguments.
  QDBusMessage call(const Ref& ref, const QString& interface, const QString& method, const QVariantList& args = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(ref.service, ref.path.path(), interface, method);
    message.setArguments(args);
    return bus.call(message, QDBus::Block, 5000);
  }
  QList<Ref> children(const Ref& ref) {
    const QDBusMessage reply = call(ref, kAccessible, QStringLiteral("GetChildren"));
    QList<Ref> list;
    // A failed call gives an empty list, so a node that has gone away looks like a leaf and the
    // walk carries on.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      reply.arguments().constFirst().value<QDBusArgument>() >> list;
    return list;
  }
  QString name(const Ref& ref) {
    // Name is a D-Bus property, not a method, so it is fetched through the standard Properties
    // interface. The answer arrives wrapped in a variant, which is why it is unwrapped before
    // toString.
    const QDBusMessage reply = call(ref, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {kAccessible, QStringLiteral("Name")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
  }
  QString role(const Ref& ref) {
    const QDBusMessage reply = call(ref, kAccessible, QStringLiteral("GetRoleName"));
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? reply.arguments().constFirst().toString()
               : QString();
  }
  // The states come as a bit set packed into 32-bit words, lowest states first; has() picks out
  // one bit.
  QList<uint> states(const Ref& ref) {
    const QDBusMessage reply = call(ref, kAccessible, QStringLiteral("GetState"));
    QList<uint> words;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      reply.arguments().constFirst().value<QDBusArgument>() >> words;
    return words;
  }
  static bool has(const QList<uint>& words, int state) {
    // Showing, 25, is bit 25 of word 0; a state 35 would be bit 3 of word 1. A word that was not
    // sent counts as unset, so a failed GetState reads as no states at all.
    const int word = state / 32;
    return word < words.size() && (words.at(word) >> (state % 32)) & 1u;
  }

  // Depth first over the showing nodes; returns the first showing node named `wanted`, if any.
  std::optional<Ref> walk(const Ref& ref, int depth, const QString& wanted, bool print) {
    // Bounds the recursion should the tree be very deep or loop back on itself.
    if (depth > 60) return std::nullopt;
    const QList<uint> st = states(ref);
    // The application node at depth 0 is exempt from the test. Below it, a node that is not
    // showing takes its whole subtree with it.
    if (depth > 0 && !has(st, Showing)) return std::nullopt;
    const QString label = name(ref);
    if (print) {
      QStringList flags;
      if (has(st, Focusable)) flags << QStringLiteral("focusable");
      if (has(st, Focused)) flags << QStringLiteral("focused");
      if (has(st, Checked)) flags << QStringLiteral("checked");
      // Tabs separate the four fields, and a line break in a name would split the record, so it
      // becomes a space. This is done on a copy: the match below uses the name as received.
      out << depth << '\t' << role(ref) << '\t' << QString(label).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\t'
          << flags.join(QLatin1Char(',')) << '\n';
    }
    // A parent is tried before its children, and the application node never matches, even when it
    // bears the wanted name.
    if (!wanted.isEmpty() && label == wanted && depth > 0) return ref;
    for (const Ref& child : children(ref))
      if (auto found = walk(child, depth + 1, wanted, print)) return found;
    return std::nullopt;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 2) {
    std::fprintf(stderr, "usage: atspi-tree <application name> [press <name>]\n");
    return 2;
  }
  qDBusRegisterMetaType<Ref>();
  qDBusRegisterMetaType<QList<Ref>>();

  // The session bus merely hands out the address; the accessibility tree lives on a separate bus,
  // which is joined next.
  QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                          QStringLiteral("org.a11y.Bus"), QDBusConnection::sessionBus());
  const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
  if (!address.isValid()) {
    std::fprintf(stderr, "no accessibility bus: %s\n", qPrintable(address.error().message()));
    return 3;
  }
  Reader reader{QDBusConnection::connectToBus(address.value(), QStringLiteral("a11y"))};
  if (!reader.bus.isConnected()) {
    std::fprintf(stderr, "cannot reach the accessibility bus at %s\n", qPrintable(address.value()));
    return 3;
  }
  // The children of the registry's root are the applications that have registered for
  // accessibility.
  const Ref registry{QStringLiteral("org.a11y.atspi.Registry"),
                     QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
  // Without both the word press and a name after it, this stays empty, and the tree is printed
  // instead.
  const QString pressName = args.size() >= 4 && args.at(2) == QLatin1String("press") ? args.at(3) : QString();
  // The first application with the given name decides the result, since each path after the match
  // returns.
  for (const Ref& application : reader.children(registry)) {
    if (reader.name(application) != args.at(1)) continue;
    const auto found = reader.walk(application, 0, pressName, pressName.isEmpty());
    if (pressName.isEmpty()) return 0;
    if (!found) {
      std::fprintf(stderr, "nothing showing is named %s\n", qPrintable(pressName));
      return 4;
    }
    // Index 0 is the node's first action. Any reply gives exit status 0; an error or a timeout
    // gives 5.
    const QDBusMessage reply =
        reader.call(*found, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0});
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 5;
  }
  std::fprintf(stderr, "no application named %s on the bus\n", qPrintable(args.at(1)));
  return 1;
}
