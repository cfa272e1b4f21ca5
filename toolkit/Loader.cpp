// The description format's reader, the class registry and the loader.
#include "toolkit/Loader.h"

#include <cwctype>

#include "platform/Text.h"

namespace zarvo::toolkit {

namespace {

// The dot lets a dotted name such as Font.Height read as one property name.
bool IsNameCharacter(wchar_t c) { return std::iswalnum(c) || c == L'_' || c == L'.'; }

std::wstring Trimmed(std::wstring_view text) {
  size_t first = 0;
  while (first < text.size() && std::iswspace(text[first])) ++first;
  size_t last = text.size();
  while (last > first && std::iswspace(text[last - 1])) --last;
  return std::wstring(text.substr(first, last - first));
}

}  // namespace

// The message reads "window description, line N: problem", converted to UTF-8 for TError.
TDescriptionError::TDescriptionError(int line, std::wstring_view problem)
    : TError(platform::ToUtf8(L"window description, line " + platform::FromUtf8(std::to_string(line)) + L": " + std::wstring(problem))),
      FLine(line) {}

// ---- values

TPropertyValue::TPropertyValue(std::wstring_view text, int line) : FLine(line) {
  size_t i = 0;
  // Every failure throws, so the tokenizer never returns a partial value.
  auto fail = [&](std::wstring_view problem) { throw TDescriptionError(line, problem); };
  while (i < text.size()) {
    wchar_t c = text[i];
    if (std::iswspace(c)) {
      ++i;
    } else if (c == L'"') {
      std::wstring content;
      ++i;
      for (;;) {
        if (i >= text.size()) fail(L"a text without its closing quote");
        wchar_t d = text[i++];
        if (d == L'"') break;
        if (d != L'\\') {
          content += d;
          continue;
        }
        // A backslash at the very end counts as an unclosed text.
        if (i >= text.size()) fail(L"a text without its closing quote");
        wchar_t escape = text[i++];
        switch (escape) {
          case L'"':
          case L'\\':
            content += escape;
            break;
          case L'r':
            content += L'\r';
            break;
          case L'n':
            content += L'\n';
            break;
          case L't':
            content += L'\t';
            break;
          case L'u': {
            if (text.size() - i < 4) fail(L"\\u needs four hex digits");
            unsigned code = 0;
            for (int k = 0; k < 4; ++k) {
              wchar_t h = text[i++];
              if (!std::iswxdigit(h)) fail(L"\\u needs four hex digits");
              code = code * 16 + static_cast<unsigned>(std::iswdigit(h) ? h - L'0' : (std::towlower(h) - L'a' + 10));
            }
            content += static_cast<wchar_t>(code);
            break;
          }
          default:
            fail(std::wstring(L"unknown escape \\") + escape);
        }
      }
      // Quoted text becomes one String token with its escapes resolved; its quotes are not kept.
      FTokens.push_back({Kind::String, std::move(content), {}});
    } else if (c == L'[') {
      // A set ends at the first closing bracket, with no nesting. Members are split at commas and
      // trimmed, and empty ones are dropped: "[fsBold, , fsItalic]" gives two members and "[]"
      // none.
      size_t close = text.find(L']', i);
      if (close == std::wstring_view::npos) fail(L"a set without its closing bracket");
      Token set{Kind::Set, {}, {}};
      std::wstring_view inside = text.substr(i + 1, close - i - 1);
      size_t start = 0;
      while (start <= inside.size()) {
        size_t comma = inside.find(L',', start);
        std::wstring member = Trimmed(inside.substr(start, comma == std::wstring_view::npos ? std::wstring_view::npos : comma - start));
        if (!member.empty()) set.Members.push_back(member);
        if (comma == std::wstring_view::npos) break;
        start = comma + 1;
      }
      FTokens.push_back(std::move(set));
      i = close + 1;
    } else if (c == L'-' || std::iswdigit(c)) {
      // A number token takes every letter and digit after its first character, so "0x1F" and
      // "12px" are single tokens; whether they are valid numbers is checked only when the value is
      // read.
      size_t start = i++;
      while (i < text.size() && std::iswalnum(text[i])) ++i;
      FTokens.push_back({Kind::Number, std::wstring(text.substr(start, i - start)), {}});
    } else if (IsNameCharacter(c)) {
      size_t start = i;
      while (i < text.size() && IsNameCharacter(text[i])) ++i;
      FTokens.push_back({Kind::Identifier, std::wstring(text.substr(start, i - start)), {}});
    } else {
      // Any other character, such as '=' or ',' outside brackets, rejects the whole value.
      fail(std::wstring(L"unexpected character '") + c + L"'");
    }
  }
}

void TPropertyValue::Fail(std::wstring_view problem) const { throw TDescriptionError(FLine, problem); }

const TPropertyValue::Token& TPropertyValue::Single(Kind kind, std::wstring_view what) const {
  // A value read as one scalar must be exactly one token of the asked kind; "1 2" fails as a
  // number.
  if (FTokens.size() != 1 || FTokens[0].TokenKind != kind) Fail(L"expected " + std::wstring(what));
  return FTokens[0];
}

std::wstring TPropertyValue::AsString() const { return Single(Kind::String, L"a quoted text").Text; }

namespace {

// A leading '-' applies to decimal and hex alike: "-0x10" gives -16.
bool ParseInteger(const std::wstring& text, long long& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == L'-') {
    negative = true;
    ++i;
  }
  int base = 10;
  // A "0x" prefix switches to hex only when a digit follows it; "0x" alone stays decimal and fails
  // on the x.
  if (text.size() - i > 2 && text[i] == L'0' && (text[i + 1] == L'x' || text[i + 1] == L'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  long long result = 0;
  for (; i < text.size(); ++i) {
    wchar_t c = text[i];
    int digit;
    if (std::iswdigit(c))
      digit = c - L'0';
    else if (base == 16 && std::iswxdigit(c))
      digit = static_cast<int>(std::towlower(c) - L'a' + 10);
    else
      return false;
    if (digit >= base) return false;
    result = result * base + digit;
    // Magnitudes above 32 bits fail here, so the 64-bit result never overflows; the callers narrow
    // the range further.
    if (result > 0xFFFFFFFFLL) return false;
  }
  value = negative ? -result : result;
  return true;
}

}  // namespace

int TPropertyValue::AsInteger() const {
  const Token& token = Single(Kind::Number, L"a number");
  long long value = 0;
  // Accepts the signed 32-bit range, so "0xFFFFFFFF" parses but fails here, while AsColor accepts
  // it.
  if (!ParseInteger(token.Text, value) || value < -0x80000000LL || value > 0x7FFFFFFFLL) Fail(L"not a number: " + token.Text);
  return static_cast<int>(value);
}

bool TPropertyValue::AsBoolean() const {
  std::wstring name = AsIdentifier();
  if (name == L"true") return true;
  if (name == L"false") return false;
  // Fail always throws, so no value is returned after it.
  Fail(L"expected true or false, not " + name);
}

std::wstring TPropertyValue::AsIdentifier() const { return Single(Kind::Identifier, L"a name").Text; }

std::wstring TPropertyValue::AsName() const {
  // A name may be quoted, which allows characters that a bare identifier can't hold.
  if (FTokens.size() == 1 && FTokens[0].TokenKind == Kind::String) return FTokens[0].Text;
  return AsIdentifier();
}

TColor TPropertyValue::AsColor() const {
  if (FTokens.size() == 1 && FTokens[0].TokenKind == Kind::Number) {
    long long value = 0;
    // A numeric colour is any unsigned 32-bit value; negative numbers are rejected.
    if (!ParseInteger(FTokens[0].Text, value) || value < 0 || value > 0xFFFFFFFFLL) Fail(L"not a colour: " + FTokens[0].Text);
    return static_cast<TColor>(value);
  }
  std::wstring name = AsIdentifier();
  TColor color = 0;
  if (!ColorFromName(name, color)) Fail(L"unknown colour " + name);
  return color;
}

std::vector<int> TPropertyValue::AsIntegers() const {
  std::vector<int> values;
  for (const Token& token : FTokens) {
    long long value = 0;
    // Every token must be a number; an empty value gives an empty list.
    if (token.TokenKind != Kind::Number || !ParseInteger(token.Text, value) || value < -0x80000000LL || value > 0x7FFFFFFFLL)
      Fail(L"expected numbers");
    values.push_back(static_cast<int>(value));
  }
  return values;
}

std::vector<std::wstring> TPropertyValue::AsStrings() const {
  std::vector<std::wstring> values;
  for (const Token& token : FTokens) {
    if (token.TokenKind != Kind::String) Fail(L"expected quoted texts");
    values.push_back(token.Text);
  }
  return values;
}

std::vector<std::wstring> TPropertyValue::AsSet() const {
  if (FTokens.size() == 1 && FTokens[0].TokenKind == Kind::Set) return FTokens[0].Members;
  // A bare identifier is taken as a one-member set.
  return {AsIdentifier()};
}

// ---- context and registry

TLoadContext::TLoadContext(TForm& root, int pixelsPerInch, HINSTANCE module)
    : FRoot(root), FPixelsPerInch(pixelsPerInch), FModule(module) {}

const TFont& TLoadContext::Font(const TPropertyValue& value) const {
  std::wstring name = value.AsIdentifier();
  auto found = FFonts.find(name);
  // Fonts are looked up when the property is read, so a font must be defined on an earlier line.
  if (found == FFonts.end()) value.Fail(L"no font " + name + L" defined above");
  return *found->second;
}

TFont& TLoadContext::DefineFont(std::wstring_view name, int line) {
  // Names are unique; each font has its own allocation owned by the context, and the returned
  // reference is filled by the font block's later lines.
  if (FFonts.count(name)) throw TDescriptionError(line, L"font " + std::wstring(name) + L" defined twice");
  auto font = std::make_unique<TFont>();
  TFont& result = *font;
  FFonts.emplace(std::wstring(name), std::move(font));
  return result;
}

void TClassRegistry::RegisterClass(std::wstring_view name, std::wstring_view baseName, TComponentFactory factory) {
  // Registering a name again replaces its base and factory but keeps the properties already
  // registered for it.
  ClassInfo& info = FClasses[std::wstring(name)];
  info.Base = baseName;
  info.Factory = std::move(factory);
}

void TClassRegistry::RegisterProperty(std::wstring_view className, std::wstring_view property, TPropertySetter setter) {
  auto found = FClasses.find(className);
  // A class must be registered before its properties; a second setter for the same property
  // replaces the first.
  if (found == FClasses.end())
    throw TError("property for an unregistered class " + platform::ToUtf8(className));
  found->second.Properties[std::wstring(property)] = std::move(setter);
}

bool TClassRegistry::IsRegistered(std::wstring_view name) const { return FClasses.count(name) != 0; }

const TPropertySetter* TClassRegistry::FindProperty(std::wstring_view className, std::wstring_view property) const {
  std::wstring name(className);
  // The lookup walks from the class through its bases until a setter is found, the base name is
  // empty or unregistered, or 64 steps pass, so a cycle of bases ends with no setter.
  for (int depth = 0; depth < 64 && !name.empty(); ++depth) {
    auto found = FClasses.find(name);
    if (found == FClasses.end()) return nullptr;
    auto setter = found->second.Properties.find(property);
    if (setter != found->second.Properties.end()) return &setter->second;
    name = found->second.Base;
  }
  return nullptr;
}

const TComponentFactory* TClassRegistry::FindFactory(std::wstring_view className) const {
  auto found = FClasses.find(className);
  // A class registered without a factory is still found for properties but can't be created.
  if (found == FClasses.end() || !found->second.Factory) return nullptr;
  return &found->second.Factory;
}

// ---- the loader

namespace {

struct Line {
  int Number;
  std::wstring Text;
};

std::vector<Line> SplitLines(std::wstring_view description) {
  std::vector<Line> lines;
  int number = 0;
  size_t start = 0;
  // Every physical line counts, blank and '#' lines included, so error line numbers match the
  // text; trimming also drops a trailing '\r'.
  while (start <= description.size()) {
    size_t end = description.find(L'\n', start);
    std::wstring_view text = description.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start);
    ++number;
    std::wstring trimmed = Trimmed(text);
    if (!trimmed.empty() && trimmed[0] != L'#') lines.push_back({number, std::move(trimmed)});
    if (end == std::wstring_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// "Name = value" -> true with both parts; a header line -> false.
bool SplitProperty(const std::wstring& text, std::wstring& name, std::wstring& value) {
  size_t i = 0;
  while (i < text.size() && IsNameCharacter(text[i])) ++i;
  // A line starting with a name followed by '=' is a property; a header such as "TButton OK in
  // Panel1" fails at the letter after the blank.
  if (i == 0) return false;
  size_t equals = i;
  while (equals < text.size() && std::iswspace(text[equals])) ++equals;
  if (equals >= text.size() || text[equals] != L'=') return false;
  name = text.substr(0, i);
  // The value keeps its leading blanks; the tokenizer skips them.
  value = text.substr(equals + 1);
  return true;
}

// Splits a header at runs of whitespace, so extra blanks between words are ignored.
std::vector<std::wstring> Words(const std::wstring& text) {
  std::vector<std::wstring> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::iswspace(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !std::iswspace(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

void ApplyFontProperty(TFont& font, const std::wstring& name, const TPropertyValue& value, const TLoadContext& context) {
  if (name == L"Name")
    font.SetName(value.AsString());
  else if (name == L"Height")
    font.SetHeight(context.Scale(value.AsInteger()));
  else if (name == L"Charset")
    font.SetCharset(static_cast<BYTE>(value.AsInteger()));
  else if (name == L"Color")
    font.SetColor(value.AsColor());
  else if (name == L"Style")
    font.SetStyle(value.AsFlags<TFontStyles>({{L"fsBold", fsBold}, {L"fsItalic", fsItalic},
                                              {L"fsUnderline", fsUnderline}, {L"fsStrikeOut", fsStrikeOut}}));
  else
    value.Fail(L"a font has no property " + name);
}

}  // namespace

void LoadDescription(TForm& form, std::wstring_view description, const TClassRegistry& classes, const TLoadOptions& options) {
  int pixelsPerInch = options.PixelsPerInch > 0 ? options.PixelsPerInch : ScreenPixelsPerInch();
  HINSTANCE module = options.Module ? options.Module : ::GetModuleHandleW(nullptr);
  // A PixelsPerInch of zero or less means the screen's, and a null Module means the executable's.
  TLoadContext context(form, pixelsPerInch, module);

  std::vector<TComponent*> created;
  TComponent* current = nullptr;
  std::wstring currentClass;
  TFont* currentFont = nullptr;
  bool rootSeen = false;

  // Each line is either a header or a property; a property goes to the open font block if there is
  // one, otherwise to the current component.
  for (const Line& line : SplitLines(description)) {
    std::wstring name;
    std::wstring valueText;
    if (SplitProperty(line.Text, name, valueText)) {
      TPropertyValue value(valueText, line.Number);
      if (currentFont) {
        if (name == L"Height") {
          // Font blocks hold design heights; the font used is scaled when it is assigned.
          currentFont->SetHeight(value.AsInteger());
        } else {
          // Scale at DesignPixelsPerInch returns its input unchanged, so nothing in a font block
          // is scaled.
          TLoadContext unscaled(form, DesignPixelsPerInch, module);
          ApplyFontProperty(*currentFont, name, value, unscaled);
        }
        continue;
      }
      if (!current) throw TDescriptionError(line.Number, L"a property before any component");
      if (name.starts_with(L"Font.")) {
        auto* control = dynamic_cast<TControl*>(current);
        if (!control) throw TDescriptionError(line.Number, L"only controls have a font");
        // Font.Height on a control is scaled to the target density; e.g. 20 at 96 pixels per inch
        // gives 16.
        ApplyFontProperty(control->Font(), name.substr(5), value, context);
        continue;
      }
      const TPropertySetter* setter = classes.FindProperty(currentClass, name);
      if (!setter) throw TDescriptionError(line.Number, L"class " + currentClass + L" has no property " + name);
      // A setter's error keeps its own line if it is already a description error; any other
      // std::exception is rewrapped with this line and the property name.
      try {
        (*setter)(*current, value, context);
      } catch (const TDescriptionError&) {
        throw;
      } catch (const std::exception& error) {
        throw TDescriptionError(line.Number, name + L": " + platform::FromUtf8(error.what()));
      }
      continue;
    }

    std::vector<std::wstring> words = Words(line.Text);
    // Any header closes an open font block.
    currentFont = nullptr;
    if (words.size() == 2 && words[0] == L"font") {
      currentFont = &context.DefineFont(words[1], line.Number);
      current = nullptr;
      continue;
    }
    bool withParent = words.size() == 4 && words[2] == L"in";
    if (words.size() != 2 && !withParent)
      throw TDescriptionError(line.Number, L"expected \"Class Name\", \"Class Name in Parent\" or \"font Name\"");
    const std::wstring& className = words[0];
    const std::wstring& componentName = words[1];
    // The first header that is not a font is the form itself: it takes no parent, and its class
    // must be the form's own or TForm.
    if (!rootSeen) {
      if (withParent) throw TDescriptionError(line.Number, L"the form comes first and has no parent");
      if (className != form.ClassName() && className != L"TForm")
        throw TDescriptionError(line.Number, L"the description is for " + className + L", not " + std::wstring(form.ClassName()));
      rootSeen = true;
      form.SetName(componentName);
      form.BeginLoading();
      created.push_back(&form);
      current = &form;
      // An unregistered form class falls back to TForm's properties.
      currentClass = classes.IsRegistered(className) ? className : L"TForm";
      continue;
    }
    const TComponentFactory* factory = classes.FindFactory(className);
    if (!factory) throw TDescriptionError(line.Number, L"unknown class " + className);
    TWinControl* parent = &form;
    if (withParent) {
      // A parent is either the form, by its name, or a component created on an earlier line, and
      // it must be windowed.
      TComponent* named = form.Name() == words[3] ? &form : form.FindComponent(words[3]);
      auto* control = dynamic_cast<TControl*>(named);
      parent = control ? control->AsWinControl() : nullptr;
      if (!parent) throw TDescriptionError(line.Number, L"no windowed parent " + words[3] + L" above");
    }
    // Names are unique among the form's components.
    if (form.FindComponent(componentName)) throw TDescriptionError(line.Number, L"a second component named " + componentName);
    std::unique_ptr<TComponent> component = (*factory)(&form);
    if (!component) throw TDescriptionError(line.Number, L"the factory of " + className + L" made nothing");
    TComponent* raw = component.get();
    // The form owns the component from here on, before its name and parent are set.
    form.InsertComponent(std::move(component));
    raw->SetName(componentName);
    raw->BeginLoading();
    created.push_back(raw);
    // Only controls get a parent; other components are only owned by the form.
    if (auto* control = dynamic_cast<TControl*>(raw)) control->SetParent(parent);
    current = raw;
    currentClass = className;
  }
  if (!rootSeen) throw TDescriptionError(1, L"the description names no form");
  // Loaded runs only after the last line, for the form first and then each component in creation
  // order; an error thrown earlier skips it.
  for (TComponent* component : created) component->Loaded();
}

}  // namespace zarvo::toolkit
