// The whole-record path of free-format input: classify a record's bytes a
// block at a time, convert its plain numbers with byte-parallel digit work
// and one exact floating-point operation, and hand them to the items.
#include "record_io/record_values.hpp"

#include <bit>
#include <cstring>

#include "record_io/free_format_chars.hpp"
#include "record_io/free_format_scan.hpp"
#include "record_io/simd_classify.hpp"

namespace record_values {
namespace {

bool general_only = false;

inline std::uint64_t bits_below(unsigned b) { return b >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b) - 1; }
inline unsigned first_bit(std::uint64_t bits) { return static_cast<unsigned>(std::countr_zero(bits)); }
// 0, 1, or 2 for two or more: all that the comma rule needs, without a
// population count (which is a library call on processors without one).
inline unsigned up_to_two(std::uint64_t bits) { return bits == 0 ? 0 : (bits & (bits - 1)) == 0 ? 1 : 2; }

constexpr std::uint64_t integer_powers[] = {1,         10,         100,         1000,        10000,
                                            100000,    1000000,    10000000,    100000000};

// Eight digit values (0 to 9, first digit in the lowest byte) combined into
// their number.
inline std::uint64_t combine_eight_digits(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  digits = (((digits & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((digits >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
  return digits & 0xFFFFFFFFu;
}

// The n (1 to 8) digits at p; reads the eight bytes at p, which the record
// buffer's slack makes safe.
inline std::uint64_t few_digits(const char* p, unsigned n) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    // The digits moved to the top of the word read as eight digits with
    // leading zeros.
    return combine_eight_digits((word & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - n)));
  } else {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < n; ++i) value = value * 10 + static_cast<unsigned char>(p[i] - '0');
    return value;
  }
}

// The n (0 to 19) digits at p, appended to value.
inline std::uint64_t append_digits(std::uint64_t value, const char* p, unsigned n) {
  while (n > 8) {
    value = value * 100000000u + few_digits(p, 8);
    p += 8;
    n -= 8;
  }
  if (n == 0) return value;
  return value * integer_powers[n] + few_digits(p, n);
}

constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// The nearest 8-byte reals to 10^-k.
constexpr double reciprocals[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                  1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                  1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
constexpr int largest_scale = 22;

// m < 2^53 as an 8-byte real, exactly. Subtle: the 32-bit build converts
// 32-bit halves by SSE2; a 64-bit conversion there would go through x87.
inline double exact_double(std::uint64_t m) {
#if UINTPTR_MAX > 0xFFFFFFFFu
  return static_cast<double>(static_cast<std::int64_t>(m));
#else
  return static_cast<double>(static_cast<std::int32_t>(m >> 31)) * 2147483648.0 +
         static_cast<double>(static_cast<std::int32_t>(m & 0x7FFFFFFFu));
#endif
}

// The 29 low bits of an 8-byte real: what rounding it to a 4-byte real drops
// (every value here is a normal 4-byte real). 1 << 28 is a halfway point.
inline std::uint32_t dropped_bits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<std::uint32_t>(bits) & 0x1FFFFFFFu;
}
constexpr std::uint32_t halfway = 1u << 28;



// Subtle: m and 10^|scale| are exact 8-byte reals, so the product or the
// quotient is the 8-byte real nearest the exact value (one rounding).
// Rounding that to a 4-byte real gives the nearest 4-byte real unless it
// lies exactly halfway between two of them (every halfway point is an
// 8-byte real, and rounding to nearest keeps order): then this gives up.
// A division costs as much as the rest of a value: the product with the
// nearest 8-byte real to 10^-k lies within three units of the last place of
// the quotient, so only a product near a halfway point needs the division.
// The results lie between 1e-22 and 2^53 * 1e22, all normal 4-byte reals.
inline bool scale_exactly(std::uint64_t mantissa, int scale, float* result) {
  if (mantissa == 0) {
    *result = 0.0f;
    return true;
  }
  if (mantissa >= (std::uint64_t{1} << 53) || scale < -largest_scale || scale > largest_scale) return false;
  const double m = exact_double(mantissa);
  double value;
  if (scale >= 0) {
    value = m * exact_powers[scale];
    if (dropped_bits(value) == halfway) return false;
  } else {
    value = m * reciprocals[-scale];
    if (dropped_bits(value) - (halfway - 16) <= 32) {
      value = m / exact_powers[-scale];
      if (dropped_bits(value) == halfway) return false;
    }
  }
  *result = static_cast<float>(value);
  return true;
}


// The sign applied by its bit, without a branch.
inline float with_sign(float value, bool negative) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits ^= static_cast<std::uint32_t>(negative) << 31;
  std::memcpy(&value, &bits, sizeof bits);
  return value;
}

inline std::uint64_t load_word(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The form numbers written by an E edit have, [sign]d.ddddddE+dd, in one
// step and with few registers; false leaves the text to convert_token.
inline bool convert_e_form(const char* w, const ByteMasks& m, unsigned ts, unsigned te, PreparedValue* out) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const unsigned s = ts + static_cast<unsigned>((m.sign >> ts) & 1u);
  if (te - s != 12) return false;
  const std::uint64_t first = std::uint64_t{1} << s;
  const std::uint64_t token = (~std::uint64_t{0} << ts) & ((std::uint64_t{1} << te) - 1);
  if ((m.point & token) != first << 1 || (m.exponent & token) != first << 8 ||
      (m.sign & token & ~(std::uint64_t{1} << ts)) != first << 9) {
    return false;
  }
  const std::uint64_t word = load_word(w + s);
  const std::uint64_t digits = (word & 0xFF) | ((word >> 8) & ~std::uint64_t{0xFF});
  const auto mantissa = combine_eight_digits((digits & 0x0F0F0F0F0F0F0F0Full) << 8);
  int exponent = (w[s + 10] - '0') * 10 + (w[s + 11] - '0');
  if (w[s + 9] == '-') exponent = -exponent;
  float real = 0.0f;
  if (!scale_exactly(mantissa, exponent - 6, &real)) return false;
  out->real = with_sign(real, w[ts] == '-');
  out->integer = 0;
  out->usable = usable_as_real;
  return true;
}

// The E edit's form at p by words, with no classified block: [sign]
// d.ddddddE+dd followed by the record end, a blank or a tab. Most raw data
// records hold nothing else, and for them classifying the bytes costs more
// than it saves. Returns one past the text, or null.
inline const char* convert_e_form_at(const char* p, const char* end, PreparedValue* out) {
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  const bool negative = *p == '-';
  const char* q = p + static_cast<int>(negative || *p == '+');
  if (end - q < 12) return nullptr;
  const std::uint64_t word = load_word(q);
  // Digits everywhere but the point in the second byte.
  const std::uint64_t high = (word & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull;
  const std::uint64_t over = ((word & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull;
  if (free_format::nonzero_bytes(high | over) != 0x8000u || q[1] != '.' || (q[8] | 0x20) != 'e' ||
      (q[9] != '+' && q[9] != '-')) {
    return nullptr;
  }
  const unsigned tens = static_cast<unsigned char>(q[10] - '0');
  const unsigned units = static_cast<unsigned char>(q[11] - '0');
  if (tens > 9 || units > 9 || (end - q > 12 && !free_format::is_blank(q[12]))) return nullptr;
  const std::uint64_t digits = (word & 0xFF) | ((word >> 8) & ~std::uint64_t{0xFF});
  const auto mantissa = combine_eight_digits((digits & 0x0F0F0F0F0F0F0F0Full) << 8);
  int exponent = static_cast<int>(tens * 10 + units);
  if (q[9] == '-') exponent = -exponent;
  float real = 0.0f;
  if (!scale_exactly(mantissa, exponent - 6, &real)) return nullptr;
  out->real = with_sign(real, negative);
  out->integer = 0;
  out->usable = usable_as_real;
  return q + 12;
}

// The token [ts, te) of the window w, whose bytes are all digits, signs,
// points or exponent letters: its value, or false. Bit positions are below 64.
[[gnu::noinline]] bool convert_token(const char* w, const ByteMasks& m, unsigned ts, unsigned te, PreparedValue* out) {
  const std::uint64_t token = (~std::uint64_t{0} << ts) & ((std::uint64_t{1} << te) - 1);
  // Without a branch: signs come in no order a predictor could learn.
  std::uint64_t signs = m.sign & token;
  const unsigned s = ts + static_cast<unsigned>((signs >> ts) & 1u);
  const bool negative = w[ts] == '-';
  signs &= ~(std::uint64_t{1} << ts);
  const std::uint64_t letters = m.exponent & token;
  unsigned mantissa_end = te;
  if (letters != 0) {
    if ((letters & (letters - 1)) != 0) return false;
    mantissa_end = first_bit(letters);
  }
  // A sign may stand only just after the letter (not as in 15-1 or 1e+-5).
  if (signs != 0 && signs != (letters << 1)) return false;
  const std::uint64_t points = m.point & token;
  if ((points & (points - 1)) != 0 || (points >> mantissa_end) != 0) return false;
  const unsigned digits = mantissa_end - s - (points != 0 ? 1u : 0u);
  // No digit (a lone sign or point) or a mantissa that might not fit 64 bits.
  if (digits == 0 || digits > 19) return false;
  const unsigned fraction_digits = points != 0 ? mantissa_end - first_bit(points) - 1 : 0;
  std::uint64_t mantissa;
  if (std::endian::native == std::endian::little && digits <= 8) {
    // Up to eight digits and a point in one word: the bytes after the point
    // move down by one, taken from the word one byte further on.
    const char* q = w + s;
    std::uint64_t word = load_word(q);
    if (points != 0) {
      const unsigned before = first_bit(points) - s;
      const std::uint64_t low = before == 0 ? 0 : ~std::uint64_t{0} >> (64 - 8 * before);
      word = (word & low) | (load_word(q + 1) & ~low);
    }
    mantissa = combine_eight_digits((word & 0x0F0F0F0F0F0F0F0Full) << (8 * (8 - digits)));
  } else {
    const unsigned whole_digits = digits - fraction_digits;
    mantissa = append_digits(0, w + s, whole_digits);
    mantissa = append_digits(mantissa, w + s + whole_digits + (points != 0 ? 1 : 0), fraction_digits);
  }

  int exponent = 0;
  if (letters != 0) {
    unsigned q = mantissa_end + 1;
    bool exponent_negative = false;
    if (signs != 0) {
      exponent_negative = w[q] == '-';
      ++q;
    }
    // A letter with no digits after it, or more digits than an exponent of
    // this path can have.
    if (q >= te || te - q > 9) return false;
    for (; q < te; ++q) exponent = exponent * 10 + (w[q] - '0');
    if (exponent_negative) exponent = -exponent;
  }

  std::uint8_t usable = 0;
  float real = 0.0f;
  if (scale_exactly(mantissa, exponent - static_cast<int>(fraction_digits), &real)) {
    usable |= usable_as_real;
    real = with_sign(real, negative);
  }
  std::int32_t integer = 0;
  if (letters == 0 && points == 0 && mantissa <= (negative ? 2147483648u : 2147483647u)) {
    usable |= usable_as_integer;
    integer = static_cast<std::int32_t>(negative ? 0u - static_cast<std::uint32_t>(mantissa)
                                                 : static_cast<std::uint32_t>(mantissa));
  }
  if (usable == 0) return false;
  out->real = real;
  out->integer = integer;
  out->usable = usable;
  return true;
}

// Prepares the values of the current record from the unit's column on, as
// the general search would find them: a separator run holds at most one
// comma, and none before the statement's first value. Stops at the first
// text the path does not take, and when the table is full.
void prepare(FreeReadState* state, RecordValues* values) {
  LogicalUnit* unit = state->unit;
  values->count = 0;
  values->next = 0;
  values->blank_tail = nullptr;
  values->record_end = unit->record_end;
  const char* const end = unit->record_end;
  const char* from = unit->column;  // where the search for the next value begins
  bool ended = state->value_ended;
  // Numbers in the E edit's form separated by blanks and tabs first, by words.
  for (;;) {
    const char* p = free_format::first_non_blank(const_cast<char*>(from), end);
    if (p == end) {
      values->blank_tail = from;
      return;
    }
    PreparedValue* value = &values->values[values->count];
    const char* after = convert_e_form_at(p, end, value);
    if (after == nullptr) break;
    value->from = from;
    value->end = after;
    from = after;
    ended = true;
    if (++values->count == prepared_capacity) return;
  }
  // Anything else by classified blocks.
  const char* window = from;
  unsigned commas = 0;  // passed over since from
  for (;;) {
    ByteMasks m;
    classify_64(window, &m);
    const std::ptrdiff_t left = end - window;
    const std::uint64_t valid = left >= 64 ? ~std::uint64_t{0} : bits_below(static_cast<unsigned>(left));
    // Beyond the record end, every byte counts as a separator.
    const std::uint64_t separator = m.separator | ~valid;
    // Bytes past the record end are only ever separators; its commas do not count.
    m.comma &= valid;
    const std::uint64_t other = ~(separator | m.digit | m.sign | m.point | m.exponent);
    // Subtle: when a block begins inside a separator run or at a text, the
    // run's commas before it are counted already.
    unsigned pos = from > window ? static_cast<unsigned>(from - window) : 0;
    // Most blocks hold no comma and no other character: the checks per text
    // are then passed over.
    const bool plain_block = (other | m.comma) == 0;
    for (;;) {
      const std::uint64_t starts = ~separator & (~std::uint64_t{0} << pos);
      if (starts == 0) {
        commas += up_to_two(m.comma >> pos);
        if (left <= 64) {
          // A comma that ends the record is left to the general path.
          if (commas == 0) values->blank_tail = from;
          return;
        }
        window += 64;  // the separators go on in the next block
        break;
      }
      const unsigned ts = first_bit(starts);
      const std::uint64_t ends = separator & (~std::uint64_t{0} << ts);
      if (!plain_block) {
        commas += up_to_two(m.comma & (~std::uint64_t{0} << pos) & ((std::uint64_t{1} << ts) - 1));
        if (commas > 1 || (commas == 1 && !ended)) return;  // a null value
      }
      if (ends == 0) {
        if (ts == 0) return;  // a text of 64 characters or more
        window += ts;  // the text goes on past this block: classify from its start
        break;
      }
      const unsigned te = first_bit(ends);
      if (!plain_block && (other & (~std::uint64_t{0} << ts) & ((std::uint64_t{1} << te) - 1)) != 0) return;
      PreparedValue* value = &values->values[values->count];
      if (!convert_e_form(window, m, ts, te, value) && !convert_token(window, m, ts, te, value)) return;
      value->from = from;
      value->end = window + te;
      from = window + te;
      ended = true;
      commas = 0;
      pos = te;
      if (++values->count == prepared_capacity) return;
    }
  }
}

inline void store(const ValueItem* item, const PreparedValue* value) {
  if (item->type == ValueType::real4) {
    std::memcpy(item->address, &value->real, sizeof value->real);
  } else {
    std::memcpy(item->address, &value->integer, sizeof value->integer);
  }
}

}  // namespace

std::uint64_t values_taken = 0;

Taken take_prepared_slowly(FreeReadState* state, const ValueItem* item, DiagnosticCode* code) {
  if (general_only) return Taken::no;
  LogicalUnit* unit = state->unit;
  RecordValues* values = &unit->record_values;
  const std::uint8_t needed = item->type == ValueType::real4      ? usable_as_real
                              : item->type == ValueType::integer4 ? usable_as_integer
                                                                  : 0;
  bool prepared_here = false;
  for (;;) {
    if (values->next < values->count && values->record_end == unit->record_end) {
      const PreparedValue* value = &values->values[values->next];
      if (value->from == unit->column) {
        // Not usable for this item: the general path takes this very value.
        if ((value->usable & needed) == 0) return Taken::no;
        store(item, value);
        unit->column = const_cast<char*>(value->end);
        state->value_ended = true;
        ++values->next;
        ++values_taken;
        return Taken::yes;
      }
      if (value->end == unit->column) {  // the general path took it
        ++values->next;
        continue;
      }
    } else if (values->blank_tail != nullptr && values->blank_tail == unit->column &&
               values->record_end == unit->record_end) {
      // Only blanks remain: the next record with a value, as the search reads it.
      unit->column = unit->record_end;
      forget_prepared(unit);
      DiagnosticCode failure = free_format::skip_blanks(state);
      if (failure != 0) {
        *code = failure;
        return Taken::failed;
      }
      prepared_here = false;
    }
    if (prepared_here) return Taken::no;
    prepare(state, values);
    prepared_here = true;
  }
}

void set_general_path_only(bool only) { general_only = only; }
bool general_path_only() { return general_only; }
std::uint64_t prepared_values_taken() { return values_taken; }

bool scale_to_float(std::uint64_t mantissa, int scale, float* result) {
  return scale_exactly(mantissa, scale, result);
}

bool convert_plain_number(const char* start, const char* end, PreparedValue* value) {
  // The text in a block of its own, as the path sees it in a record.
  char block[64 + 8] = {};
  const std::ptrdiff_t length = end - start;
  if (length <= 0 || length >= 64) return false;
  std::memcpy(block, start, static_cast<std::size_t>(length));
  ByteMasks m;
  classify_64(block, &m);
  const std::uint64_t valid = bits_below(static_cast<unsigned>(length));
  m.comma &= valid;
  m.digit &= valid;
  m.sign &= valid;
  m.point &= valid;
  m.exponent &= valid;
  if (((m.separator & valid) | (~(m.digit | m.sign | m.point | m.exponent) & valid)) != 0) return false;
  return convert_token(block, m, 0, static_cast<unsigned>(length), value);
}

}  // namespace record_values
