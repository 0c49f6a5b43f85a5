/*
 * Parses JSON text into an ordered document while limiting its nesting. The parser sends its
 * events to a builder, which counts open containers and forwards what it accepts to nlohmann's DOM
 * builder. A refused event returns false, which ends the parse, and the half-built document is
 * then dropped.
 */
#include "core/bounded_json.h"

namespace orvex {

namespace {

using Json = nlohmann::ordered_json;
using DomBuilder = nlohmann::detail::json_sax_dom_parser<Json>;

// Builds the document as nlohmann's own DOM parser does, but stops at the first container that
// would go deeper than allowed; nlohmann's SAX parser keeps its own stack, so nothing recurses.
class BoundedBuilder {
 public:
  // The DOM builder fills `result` by reference, so `result` must outlive this object.
  BoundedBuilder(Json& result, int maxDepth) : _dom(result, /*allow_exceptions=*/false), _maxDepth(maxDepth) {}

  bool null() { return _dom.null(); }
  bool boolean(bool value) { return _dom.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return _dom.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return _dom.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) { return _dom.number_float(value, text); }
  bool string(Json::string_t& value) { return _dom.string(value); }
  bool binary(Json::binary_t& value) { return _dom.binary(value); }
  bool key(Json::string_t& value) { return _dom.key(value); }
  bool start_object(std::size_t size) { return _enter() && _dom.start_object(size); }
  bool end_object() {
    --_depth;
    return _dom.end_object();
  }
  bool start_array(std::size_t size) { return _enter() && _dom.start_array(size); }
  bool end_array() {
    --_depth;
    return _dom.end_array();
  }
  template <typename Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return _dom.parse_error(position, token, error);
  }

  bool tooDeep() const { return _tooDeep; }
  bool failed() const { return _dom.is_errored(); }

 private:
  // Counts the container before it is built. With a limit of 2, the text [[[ raises the depth to
  // 1, 2 and 3, and the third bracket is refused. Scalars never come through here.
  bool _enter() {
    if (++_depth <= _maxDepth) return true;
    _tooDeep = true;
    return false;
  }

  DomBuilder _dom;
  int _maxDepth;
  int _depth = 0;
  bool _tooDeep = false;
};

}  // namespace

std::optional<Json> parseBoundedJson(std::string_view text, int maxDepth) {
  Json result;
  BoundedBuilder builder(result, maxDepth);
  try {
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                                    /*strict=*/true);
    if (!ok || builder.tooDeep() || builder.failed()) return std::nullopt;
  } catch (...) {
    // Turns anything thrown during the parse, such as a failed allocation, into an absent result.
    return std::nullopt;
  }
  return result;
}

}  // namespace orvex
