#include "characters.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

#include "packer.hpp"
#include "source_text.hpp"

namespace intropack {
namespace {

// U+00C0 to U+00FF and U+0100 to U+017F by their base letter; '*' where it takes two.
constexpr std::string_view Latin1Letters =
    "AAAAAA*CEEEEIIIIDNOOOOOXOUUUUY**aaaaaa*ceeeeiiiidnooooo/ouuuuy*y";
constexpr std::string_view LatinALetters =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi**JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOo**RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(Latin1Letters.size() == 64 && LatinALetters.size() == 128);

std::string twoLetters(char32_t c) {
  switch (c) {
    case 0xC6:
      return "AE";
    case 0xDE:
      return "TH";
    case 0xDF:
      return "ss";
    case 0xE6:
      return "ae";
    case 0xFE:
      return "th";
    case 0x132:
      return "IJ";
    case 0x133:
      return "ij";
    case 0x152:
      return "OE";
    case 0x153:
      return "oe";
    default:
      return {};
  }
}

// Characters that show nothing or change how the text around them shows.
bool isInvisible(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x61C || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
         (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF ||
         (c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0xE0000 && c <= 0xE007F);
}

}  // namespace

std::vector<std::string_view> textLines(std::string_view text) {
  // Some editors begin a UTF-8 file with a byte order mark, which is no character of the text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::u32string decodeLine(std::string_view line, const packer::Place& where) {
  std::u32string out;
  std::size_t i = 0;
  while (i < line.size()) {
    const auto b = static_cast<std::uint8_t>(line[i]);
    std::size_t length = 0;
    char32_t c = 0;
    if (b < 0x80) {
      length = 1;
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07u;
    }
    bool valid = length != 0 && line.size() - i >= length;
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(line[i + k]);
      valid = (next & 0xC0u) == 0x80u;
      c = c << 6 | (next & 0x3Fu);
    }
    valid = valid && !(length == 3 && c < 0x800) && !(length == 4 && c < 0x10000) &&
            !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
    if (!valid) {
      throw packer::PackError(
          where.atColumn(out.size() + 1),
          "the byte " + packer::shown(line[i]) + " is not UTF-8 (save the file as UTF-8 text)");
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string encodeUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string describeCharacter(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  if (c == '\t') return std::string("a tab (") + code + ")";
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return std::string("the control character ") + code;
  if (isInvisible(c)) return std::string("the invisible character ") + code;
  std::string shown = c == '"' ? "'\"'" : "\"" + encodeUtf8(c) + "\"";
  if (c >= 0x80) shown += std::string(" (") + code + ")";
  return shown;
}

std::string shownCharacters(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (isInvisible(c)) {
      char code[16];
      std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
      out += code;
    } else {
      out += encodeUtf8(c);
    }
  }
  return out;
}

std::vector<std::string> standIns(char32_t c) {
  if (c >= 0xC0 && c <= 0xFF) {
    const char letter = Latin1Letters[c - 0xC0];
    return {letter == '*' ? twoLetters(c) : std::string(1, letter)};
  }
  if (c >= 0x100 && c <= 0x17F) {
    const char letter = LatinALetters[c - 0x100];
    return {letter == '*' ? twoLetters(c) : std::string(1, letter)};
  }
  switch (c) {
    case '\t':
    case 0xA0:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return {" "};
    case 0xA1:
      return {"!"};
    case 0xBF:
      return {"?"};
    case 0xA9:
      return {"(C)"};
    case 0xAE:
      return {"(R)"};
    case 0x2122:
      return {"TM"};
    case 0xAD:
    case 0x2212:
    case '~':
      return {"-"};
    case 0xB4:
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
    case 0x2039:
    case 0x203A:
      return {"'"};
    case 0xAB:
    case 0xBB:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
      return {"\""};
    case 0xB7:
    case 0x2022:
    case 0x2027:
      return {"."};
    case 0x2026:
      return {"..."};
    case 0xBC:
      return {"1/4"};
    case 0xBD:
      return {"1/2"};
    case 0xBE:
      return {"3/4"};
    default:
      break;
  }
  if (c >= 0x2010 && c <= 0x2015) return {"-"};
  if (c >= 0x2000 && c <= 0x200A) return {" "};
  return {};
}

}  // namespace intropack
