// The layout format's reader and the C++ writer.
#include "tools/LayoutGenerator.h"

#include <cstdint>
#include <map>
#include <set>
#include <sstream>

#include "text/Utf.h"

namespace zarvo::tools {

namespace {

// These character tests look only at ASCII values, so the bytes of UTF-8 sequences are never taken
// for spaces, letters or digits.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Only meaningful for a character that IsHexDigit accepts: or-ing 0x20 lower-cases 'A'..'F', so
// both 'b' and 'B' give 11.
int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool IsNameCharacter(char c) { return IsAlnum(c) || c == '_' || c == '.'; }

// A C++ identifier in the ASCII sense: a letter or underscore, then letters, digits and
// underscores. A dot is a name character for the tokenizer but fails here, so "Font.Name" is not a
// C++ name.
bool IsCppName(std::string_view name) {
  if (name.empty() || !(IsAlpha(name[0]) || name[0] == '_')) return false;
  for (char c : name) {
    if (!IsAlnum(c) && c != '_') return false;
  }
  return true;
}

std::string Trimmed(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && IsSpace(text[first])) ++first;
  size_t last = text.size();
  while (last > first && IsSpace(text[last - 1])) --last;
  return std::string(text.substr(first, last - first));
}

// Lower-cases ASCII letters only; other bytes pass through unchanged. This is the key for the
// component map, so "Button1" and "BUTTON1" collide.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  }
  return lower;
}

// ---- values

enum class Kind { String, Number, Identifier, Set };

// Only the fields for TokenKind are filled: Text for numbers and identifiers, Content for strings,
// Members for sets.
struct Token {
  Kind TokenKind;
  std::string Text;                  // the number's digits, the identifier
  std::u16string Content;            // the string's
  std::vector<std::string> Members;  // the set's
};

// Holds a reference to the source name, which must outlive the reader; Generator::Line passes
// FOptions.SourceName. Every Fail throws a LayoutError carrying this line number.
class Reader {
public:
  Reader(const std::string& source, int line) : FSource(source), FLine(line) {}
  [[noreturn]] void Fail(const std::string& problem) const { throw LayoutError(FSource, FLine, problem); }
  int Line() const { return FLine; }

  // Splits a property's value into tokens. What a character starts decides the kind: a quote
  // starts a text, '[' a set, '-' or a digit a number, any other name character an identifier.
  std::vector<Token> Tokens(std::string_view text) const {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < text.size()) {
      char c = text[i];
      if (IsSpace(c)) {
        ++i;
      } else if (c == '"') {
        tokens.push_back(Text(text, i));
      } else if (c == '[') {
        // The set runs to the first ']' after it, and the commas inside split its members.
        size_t close = text.find(']', i);
        if (close == std::string_view::npos) Fail("a set without its closing bracket");
        Token set{Kind::Set, {}, {}, {}};
        std::string_view inside = text.substr(i + 1, close - i - 1);
        size_t start = 0;
        // The `<=` lets a member after the last comma be read. Empty members are dropped, so "[]"
        // and "[a, , b]" give no member and a and b.
        while (start <= inside.size()) {
          size_t comma = inside.find(',', start);
          std::string member = Trimmed(inside.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
          if (!member.empty()) {
            if (!IsCppName(member)) Fail("not a name: " + member);
            set.Members.push_back(member);
          }
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
        tokens.push_back(std::move(set));
        i = close + 1;
      } else if (c == '-' || IsDigit(c)) {
        size_t start = i++;
        while (i < text.size() && IsAlnum(text[i])) ++i;
        tokens.push_back({Kind::Number, std::string(text.substr(start, i - start)), {}, {}});
      } else if (IsNameCharacter(c)) {
        size_t start = i;
        while (i < text.size() && IsNameCharacter(text[i])) ++i;
        tokens.push_back({Kind::Identifier, std::string(text.substr(start, i - start)), {}, {}});
      } else {
        // Takes the UTF-8 continuation bytes (10xxxxxx) after the offending byte, so the message
        // shows the whole character rather than half of it.
        size_t length = 1;
        while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
        Fail("unexpected character '" + std::string(text.substr(i, length)) + "'");
      }
    }
    return tokens;
  }

private:
  // A quoted text from its opening quote at `i`; `i` ends after the closing one.
  Token Text(std::string_view text, size_t& i) const {
    std::string content;  // UTF-8 as written, escapes resolved below
    std::u16string units;
    auto flush = [&] {
      units += text::Utf8ToUtf16(content);
      content.clear();
    };
    ++i;
    for (;;) {
      if (i >= text.size()) Fail("a text without its closing quote");
      char d = text[i++];
      if (d == '"') break;
      if (d != '\\') {
        content += d;
        continue;
      }
      if (i >= text.size()) Fail("a text without its closing quote");
      char escape = text[i++];
      switch (escape) {
        case '"':
        case '\\':
          content += escape;
          break;
        case 'r':
          content += '\r';
          break;
        case 'n':
          content += '\n';
          break;
        case 't':
          content += '\t';
          break;
        case 'u': {
          // After the 'u', at least four characters must remain; i never passes text.size() here,
          // so the subtraction cannot wrap.
          if (text.size() - i < 4) Fail("\\u needs four hex digits");
          unsigned code = 0;
          for (int k = 0; k < 4; ++k) {
            char h = text[i++];
            if (!IsHexDigit(h)) Fail("\\u needs four hex digits");
            code = code * 16 + static_cast<unsigned>(HexValue(h));
          }
          flush();
          units += static_cast<char16_t>(code);
          break;
        }
        default:
          Fail(std::string("unknown escape \\") + escape);
      }
    }
    flush();
    return {Kind::String, {}, std::move(units), {}};
  }

  const std::string& FSource;
  int FLine;
};

// The number as written, checked: decimal or 0x hex, an optional minus, within 32 bits.
bool ParseInteger(const std::string& text, long long& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  int base = 10;
  // Hex needs at least one digit after the prefix: "0x" alone stays base 10 and then fails on the
  // 'x'.
  if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  long long result = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (!(base == 16 ? IsHexDigit(c) : IsDigit(c))) return false;
    result = result * base + HexValue(c);
    // The magnitude is capped at 0xFFFFFFFF, so unsigned 32-bit colours such as 0xFFFFFFFF pass.
    // IntegerValue applies the lower bound of -0x80000000.
    if (result > 0xFFFFFFFFLL) return false;
  }
  value = negative ? -result : result;
  return true;
}

// A C++ wide literal holding `units`; plain ASCII stays readable.
std::string WideLiteral(const std::u16string& units) {
  std::string literal = "L\"";
  // After a \x escape, C++ keeps reading hex digits into the same escape. For units "é1" this
  // function writes L"\x00E9" L"1": the literal is closed and reopened, and C++ joins adjacent
  // literals.
  bool afterHex = false;
  for (char16_t unit : units) {
    if (unit >= 0x20 && unit < 0x7F && unit != u'"' && unit != u'\\') {
      char c = static_cast<char>(unit);
      // A hex escape would swallow a following hex digit.
      if (afterHex && IsHexDigit(c)) literal += "\" L\"";
      literal += c;
      afterHex = false;
    } else if (unit == u'"' || unit == u'\\') {
      literal += '\\';
      literal += static_cast<char>(unit);
      afterHex = false;
    } else {
      static const char digits[] = "0123456789ABCDEF";
      literal += "\\x";
      // Always four hex digits, from the high nibble down; a UTF-16 unit never needs more.
      for (int shift = 12; shift >= 0; shift -= 4) literal += digits[(unit >> shift) & 0xF];
      afterHex = true;
    }
  }
  literal += '"';
  return literal;
}

// ---- the writer

struct Component {
  std::string Class;
  std::string Name;
  std::string Variable;
};

class Generator {
public:
  explicit Generator(const LayoutOptions& options) : FOptions(options) {}

  // Drops a UTF-8 byte order mark, then walks the text one '\n'-ended line at a time. Blank and
  // '#' lines are skipped but still counted, so the #line numbers match the description file.
  // Trimming removes the '\r' of CRLF endings.
  std::string Run(std::string_view description) {
    if (description.substr(0, 3) == "\xEF\xBB\xBF") description.remove_prefix(3);
    int number = 0;
    size_t start = 0;
    while (start <= description.size()) {
      size_t end = description.find('\n', start);
      std::string_view text = description.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
      ++number;
      std::string trimmed = Trimmed(text);
      if (!trimmed.empty() && trimmed[0] != '#') Line(number, trimmed);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    if (!FRootSeen) throw LayoutError(FOptions.SourceName, 1, "the description names no form");
    // Finish is attributed to the form's header line, so a compile error in it points at the form.
    Statement(FRootLine, "Layout.Finish();");
    return Document();
  }

private:
  // A line is a property if it starts with a name and an '='; anything else is a header. A
  // property goes to the open font block if there is one, otherwise to the component from the most
  // recent header.
  void Line(int number, const std::string& text) {
    Reader reader(FOptions.SourceName, number);
    std::string name;
    std::string valueText;
    if (SplitProperty(text, name, valueText)) {
      std::vector<Token> value = reader.Tokens(valueText);
      if (!FCurrentFont.empty()) {
        FontProperty(reader, name, value);
      } else if (!FCurrent) {
        reader.Fail("a property before any component");
      } else {
        Property(reader, name, value);
      }
      return;
    }

    std::vector<std::string> words = Words(text);
    // Every header closes the previous font block or component, so later properties belong only to
    // this header.
    FCurrentFont.clear();
    FCurrent = nullptr;
    if (words.size() == 2 && words[0] == "font") {
      if (!IsCppName(words[1])) reader.Fail("not a name: " + words[1]);
      // Font names are compared case-sensitively, unlike component names.
      if (!FFonts.insert(words[1]).second) reader.Fail("font " + words[1] + " defined twice");
      FCurrentFont = words[1];
      Statement(number, "zarvo::toolkit::TFont " + FontVariable(words[1]) + ";");
      return;
    }
    bool withParent = words.size() == 4 && words[2] == "in";
    if (words.size() != 2 && !withParent) reader.Fail("expected \"Class Name\", \"Class Name in Parent\" or \"font Name\"");
    const std::string& className = words[0];
    const std::string& componentName = words[1];
    if (!IsCppName(className)) reader.Fail("not a class name: " + className);
    if (!IsCppName(componentName)) reader.Fail("not a name: " + componentName);
    if (FComponents.count(Lower(componentName))) reader.Fail("a second component named " + componentName);
    // The reference and FCurrent stay valid while more components are inserted, because std::map
    // never moves its nodes.
    Component& component = FComponents[Lower(componentName)];
    component = {className, componentName, componentName + "_"};
    FCurrent = &component;
    if (!FRootSeen) {
      if (withParent) reader.Fail("the form comes first and has no parent");
      // The first component must be the form itself, named by the options' FormClass or as plain
      // TForm. It is bound to *this instead of being added.
      if (className != FOptions.FormClass && className != "TForm")
        reader.Fail("the description is for " + className + ", not " + FOptions.FormClass);
      FRootSeen = true;
      FRootLine = number;
      FRootVariable = component.Variable;
      Statement(number, "Layout.BeginForm(" + WideLiteral(text::Utf8ToUtf16(componentName)) + ");");
      Statement(number, "[[maybe_unused]] auto& " + component.Variable + " = *this;");
      return;
    }
    std::string parent = FRootVariable;
    if (withParent) {
      auto found = FComponents.find(Lower(words[3]));
      // Only an earlier component can be a parent. The component being declared is already in the
      // map, so naming itself is rejected.
      if (found == FComponents.end() || &found->second == FCurrent) reader.Fail("no windowed parent " + words[3] + " above");
      parent = found->second.Variable;
    }
    // A component (or form) with no properties and no children is not named again.
    Statement(number, "[[maybe_unused]] auto& " + component.Variable + " = Layout.Add<" + className + ">(" +
                          WideLiteral(text::Utf8ToUtf16(componentName)) + ", " + parent + ");");
    // With Fields set, the form's member named after the component is pointed at it, e.g.
    // "OkButton = &OkButton_;".
    if (FOptions.Fields) Statement(number, componentName + " = &" + component.Variable + ";");
  }

  // Only these five properties are allowed in a font block, each set from a single value.
  void FontProperty(const Reader& reader, const std::string& name, const std::vector<Token>& value) {
    static const std::set<std::string> known{"Name", "Height", "Charset", "Color", "Style"};
    if (!known.count(name)) reader.Fail("a font has no property " + name);
    // Font blocks hold design heights; the font is scaled when it is assigned.
    Statement(reader.Line(), FontVariable(FCurrentFont) + ".Set" + name + "(" + Single(reader, value) + ");");
  }

  void Property(const Reader& reader, const std::string& name, const std::vector<Token>& value) {
    const std::string& c = FCurrent->Variable;
    auto emit = [&](const std::string& statement) { Statement(reader.Line(), statement); };
    // Tag is written unscaled, whereas the geometry properties below pass through Layout.Scale.
    if (name == "Tag") {
      emit(c + ".Tag = " + Integer(reader, value) + ";");
    } else if (name == "Left" || name == "Top" || name == "Width" || name == "Height" || name == "BorderWidth") {
      emit(c + ".Set" + name + "(Layout.Scale(" + Integer(reader, value) + "));");
    } else if (name == "Bounds") {
      if (value.size() != 4) reader.Fail("Bounds takes left, top, width and height");
      std::string arguments;
      for (const Token& token : value) {
        if (!arguments.empty()) arguments += ", ";
        // Each of the four numbers is checked and scaled alone: "Bounds = 8 8 75 25" gives
        // SetBounds(Layout.Scale(8), Layout.Scale(8), Layout.Scale(75), Layout.Scale(25)).
        arguments += "Layout.Scale(" + Integer(reader, {token}) + ")";
      }
      emit(c + ".SetBounds(" + arguments + ");");
    } else if (name == "ClientWidth") {
      // Setting one client dimension keeps the other at its current value, so ClientWidth and
      // ClientHeight may come in either order.
      emit(c + ".SetClientSize(Layout.Scale(" + Integer(reader, value) + "), " + c + ".ClientHeight());");
    } else if (name == "ClientHeight") {
      emit(c + ".SetClientSize(" + c + ".ClientWidth(), Layout.Scale(" + Integer(reader, value) + "));");
    } else if (name == "Font") {
      std::string font = Identifier(reader, value);
      if (!FFonts.count(font)) reader.Fail("no font " + font + " defined above");
      emit("Layout.AssignFont(" + c + ", " + FontVariable(font) + ");");
    } else if (name.starts_with("Font.")) {
      std::string part = name.substr(5);
      if (!IsCppName(part)) reader.Fail("class " + FCurrent->Class + " has no property " + name);
      // Only Font.Height is a size and is scaled; the other Font.* parts are passed through Single
      // unchanged.
      if (part == "Height")
        emit(c + ".Font().SetHeight(Layout.Scale(" + Integer(reader, value) + "));");
      else
        emit(c + ".Font().Set" + part + "(" + Single(reader, value) + ");");
    } else if (name == "Items") {
      std::string items;
      // Items takes any number of quoted texts; an empty value gives Assign({}).
      for (const Token& token : value) {
        if (token.TokenKind != Kind::String) reader.Fail("expected quoted texts");
        if (!items.empty()) items += ", ";
        items += WideLiteral(token.Content);
      }
      emit(c + ".Items().Assign({" + items + "});");
    } else if (name == "ResPict") {
      emit(c + ".SetResPict(" + NameText(reader, value) + ");");
    } else if (name == "ResName") {
      long long number = IntegerValue(reader, value);
      if (number < 0 || number > 255) reader.Fail("ResName takes a number from 0 to 255");
      emit(c + ".SetResName(" + std::to_string(number) + ");");
    } else if (name == "Glyph" && (FCurrent->Class == "TSpeedButton" || FCurrent->Class == "TSB")) {
      // A speed button's glyph is a picture in the resources, named.
      emit(c + ".Glyph().LoadFromResourceName(Layout.Module(), " + NameText(reader, value) + ");");
    } else if (name == "OnMouseEnter" || name == "OnMouseExit") {
      emit(c + ".Set" + name + "(" + Handler(reader, value) + ");");
    } else if (name.size() > 2 && name.starts_with("On") && name[2] >= 'A' && name[2] <= 'Z' && IsCppName(name)) {
      emit(c + "." + name + " = " + Handler(reader, value) + ";");
    } else {
      if (!IsCppName(name)) reader.Fail("class " + FCurrent->Class + " has no property " + name);
      std::string setter = name;
      // The setter's first letter is upper-cased, so "caption = "OK"" becomes SetCaption(L"OK").
      if (setter[0] >= 'a' && setter[0] <= 'z') setter[0] = static_cast<char>(setter[0] - 'a' + 'A');
      emit(c + ".Set" + setter + "(" + Single(reader, value) + ");");
    }
  }

  // One value as a C++ expression: the text, the number, the name, or the set's members or-ed.
  static std::string Single(const Reader& reader, const std::vector<Token>& value) {
    if (value.size() != 1) reader.Fail(value.empty() ? "a property without its value" : "expected one value");
    const Token& token = value[0];
    switch (token.TokenKind) {
      case Kind::String:
        return WideLiteral(token.Content);
      case Kind::Number:
        return Integer(reader, value);
      case Kind::Identifier:
        if (!IsCppName(token.Text)) reader.Fail("not a name: " + token.Text);
        return token.Text;
      case Kind::Set:
        break;
    }
    // A set becomes the or of its members: [] gives {}, [fsBold] gives fsBold, and [fsBold,
    // fsItalic] gives (fsBold | fsItalic).
    if (token.Members.empty()) return "{}";
    std::string members;
    for (const std::string& member : token.Members) members += (members.empty() ? "" : " | ") + member;
    return token.Members.size() == 1 ? members : "(" + members + ")";
  }

  static long long IntegerValue(const Reader& reader, const std::vector<Token>& value) {
    if (value.size() != 1 || value[0].TokenKind != Kind::Number) reader.Fail("expected a number");
    long long number = 0;
    // Together with ParseInteger's cap, this accepts -2147483648 through 4294967295.
    if (!ParseInteger(value[0].Text, number) || number < -0x80000000LL) reader.Fail("not a number: " + value[0].Text);
    return number;
  }

  // The number as C++ writes it; a hex one stays hex (colours read better so).
  static std::string Integer(const Reader& reader, const std::vector<Token>& value) {
    long long number = IntegerValue(reader, value);
    const std::string& text = value[0].Text;
    // Hex is returned exactly as written, sign included. Decimal is rewritten from the parsed
    // value, so "007" becomes 7.
    if (text.find_first_of("xX") != std::string::npos) return text;
    return std::to_string(number);
  }

  static std::string Identifier(const Reader& reader, const std::vector<Token>& value) {
    if (value.size() != 1 || value[0].TokenKind != Kind::Identifier || !IsCppName(value[0].Text)) reader.Fail("expected a name");
    return value[0].Text;
  }

  // A resource name, written as a text or a name.
  static std::string NameText(const Reader& reader, const std::vector<Token>& value) {
    if (value.size() == 1 && value[0].TokenKind == Kind::String) return WideLiteral(value[0].Content);
    if (value.size() != 1 || value[0].TokenKind != Kind::Identifier) reader.Fail("expected a name");
    // A bare name token may contain dots, since it is not checked as a C++ name here. It is
    // written as a wide text literal just like a quoted one.
    return WideLiteral(text::Utf8ToUtf16(value[0].Text));
  }

  // The form's method of that name, taking whatever the event passes.
  static std::string Handler(const Reader& reader, const std::vector<Token>& value) {
    std::string method = Identifier(reader, value);
    // The lambda captures the form, since BuildLayout is the form's member, and forwards whatever
    // the event passes to the named method.
    return "[this](auto&&... arguments) { " + method + "(std::forward<decltype(arguments)>(arguments)...); }";
  }

  static std::string FontVariable(const std::string& name) { return "Font_" + name; }

  // "Name = value" -> true with both parts; a header line -> false.
  static bool SplitProperty(const std::string& text, std::string& name, std::string& value) {
    // The name is the run of name characters at the start, so "Font.Height = 9" gives
    // "Font.Height". A header such as "TLabel Caption" returns false because no '=' follows the
    // first word.
    size_t i = 0;
    while (i < text.size() && IsNameCharacter(text[i])) ++i;
    if (i == 0) return false;
    size_t equals = i;
    while (equals < text.size() && IsSpace(text[equals])) ++equals;
    if (equals >= text.size() || text[equals] != '=') return false;
    name = text.substr(0, i);
    // The value keeps its leading spaces; the tokenizer skips them.
    value = text.substr(equals + 1);
    return true;
  }

  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && IsSpace(text[i])) ++i;
      size_t start = i;
      while (i < text.size() && !IsSpace(text[i])) ++i;
      if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
  }

  void Statement(int line, const std::string& statement) {
    // Each statement is preceded by a #line directive, so the compiler reports its errors at the
    // description line that produced it.
    FBody << "#line " << line << " \"" << Escaped(FOptions.SourceName) << "\"\n  " << statement << "\n";
  }

  // Backslashes and quotes are doubled or escaped so that a Windows path is valid inside the #line
  // string.
  static std::string Escaped(const std::string& path) {
    std::string escaped;
    for (char c : path) {
      if (c == '\\' || c == '"') escaped += '\\';
      escaped += c;
    }
    return escaped;
  }

  // Assembles the output: a header comment, the includes, the optional namespace and
  // using-directives, then BuildLayout wrapped around the collected statements.
  std::string Document() const {
    std::ostringstream out;
    out << "// Written by zarvo-layout from " << FOptions.SourceName << ": change that file, not this one.\n";
    for (const std::string& include : FOptions.Includes) out << "#include \"" << include << "\"\n";
    out << "#include \"toolkit/LayoutBuilder.h\"\n\n#include <utility>\n\n";
    if (!FOptions.Namespace.empty()) out << "namespace " << FOptions.Namespace << " {\n\n";
    for (const std::string& name : FOptions.Usings) out << "using namespace " << name << ";\n";
    out << "\nvoid " << FOptions.FormClass << "::BuildLayout(zarvo::toolkit::TLayoutBuilder& Layout) {\n";
    out << FBody.str();
    out << "}\n";
    if (!FOptions.Namespace.empty()) out << "\n}  // namespace " << FOptions.Namespace << "\n";
    return out.str();
  }

  const LayoutOptions& FOptions;
  std::ostringstream FBody;
  // By the lower-case name: the form finds its components regardless of case.
  std::map<std::string, Component> FComponents;
  std::set<std::string> FFonts;
  // Points into FComponents while a component's properties are being read, and is null after a
  // font header. FCurrentFont is non-empty only inside a font block.
  Component* FCurrent = nullptr;
  std::string FCurrentFont;
  bool FRootSeen = false;
  // The form's header line, where the closing Finish statement is attributed. FRootVariable is the
  // parent for components that name none.
  int FRootLine = 1;
  std::string FRootVariable;
};

}  // namespace

// The message reads "source:line: problem". The line and the bare problem are also kept apart.
LayoutError::LayoutError(const std::string& source, int line, const std::string& problem)
    : std::runtime_error(source + ":" + std::to_string(line) + ": " + problem), FLine(line), FProblem(problem) {}

std::string GenerateLayout(std::string_view description, const LayoutOptions& options) {
  // The form class becomes the qualifier of BuildLayout, so it is checked before any line is read.
  // Each call uses a fresh Generator holding a reference to the options.
  if (!IsCppName(options.FormClass)) throw LayoutError(options.SourceName, 1, "no form class to write the layout for");
  return Generator(options).Run(description);
}

}  // namespace zarvo::tools
