// The selection language: its words, and the parser from text to a postfix
// program of steps.
#include "model/selection.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/text.h"

namespace zelto {

const std::vector<SelectionWord>& SelectionWords() {
  using Op = SelectionOp;
  static const std::vector<SelectionWord> words = {
      {"all", Op::All, "", "every atom"},
      {"protein", Op::Protein, "", "atoms of amino-acid residues (standard and modified)"},
      {"nucleic", Op::Nucleic, "", "atoms of nucleotide residues (DNA and RNA)"},
      {"polymer", Op::Polymer, "", "protein or nucleic"},
      {"water", Op::Water, "", "water (HOH, WAT, DOD, TIP3, SOL, ...)"},
      {"ion", Op::Ion, "", "a residue of one atom that is neither polymer nor water"},
      {"ligand", Op::Ligand, "", "every other residue: neither polymer, water nor ion"},
      {"hydrogen", Op::Hydrogen, "", "hydrogen and deuterium atoms"},
      {"chain", Op::Chain, "ID...", "atoms of these chains (letter case counts)"},
      {"resname", Op::ResidueName, "NAME...", "atoms of residues of these names"},
      {"resi", Op::ResidueNumber, "N|N-M...",
       "atoms of these residue numbers or ranges (10, 10-40, -3, 52A)"},
      {"name", Op::AtomName, "NAME...", "atoms of these names (CA, O5')"},
      {"element", Op::Element, "SYMBOL...", "atoms of these elements (C, N, Fe)"},
      {"not", Op::Not, "SEL", "the atoms SEL leaves out"},
      {"within", Op::Within, "D of SEL",
       "atoms at most D Angstrom from an atom of SEL (SEL's atoms included)"},
      {"and", Op::And, "", "atoms both sides take"},
      {"or", Op::Or, "", "atoms either side takes"},
  };
  return words;
}

namespace {

// The word "of", which only follows "within D" and is no selection word of
// its own, is still reserved: it ends a list of values.
constexpr std::string_view kOf = "of";

bool IsBlank(char c) {
  return kWhitespace.find(c) != std::string_view::npos;
}

const SelectionWord* WordNamed(std::string_view text) {
  for (const SelectionWord& word : SelectionWords())
    if (EqualIgnoringCase(word.Word, text)) return &word;
  return nullptr;
}

bool IsProperty(SelectionOp op) {
  return op >= SelectionOp::Chain && op <= SelectionOp::Element;
}

// What a property's values are, for the message when none is given.
std::string_view ValueNoun(SelectionOp op) {
  switch (op) {
    case SelectionOp::Chain:
      return "chain id";
    case SelectionOp::ResidueName:
      return "residue name";
    case SelectionOp::ResidueNumber:
      return "residue number or range";
    case SelectionOp::AtomName:
      return "atom name";
    default:
      return "element symbol";
  }
}

SelectionStep StepOf(SelectionOp op) {
  SelectionStep step;
  step.Op = op;
  return step;
}

struct Token {
  enum Kind { Word, Open, Close, End } What = End;
  std::string_view Text;
  size_t Column = 0;
  bool Quoted = false;
};

// Appended piece by piece: g++ 12 misreads "" + string as an overlapping
// copy (-Wrestrict).
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

// Levenshtein distance, to suggest the word a slip was meant to be.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (LowerCase(a[i - 1]) == LowerCase(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string UnknownWordMessage(std::string_view text) {
  std::string message = Quoted(text) + " is not a selection word";
  const SelectionWord* nearest = nullptr;
  // One slip in a short word, two in a longer one.
  size_t best = text.size() <= 4 ? 2 : 3;
  for (const SelectionWord& word : SelectionWords()) {
    const size_t distance = EditDistance(text, word.Word);
    if (distance < best) best = distance, nearest = &word;
  }
  if (nearest) message += " (did you mean " + Quoted(nearest->Word) + "?)";
  return message;
}

std::optional<int32_t> WholeNumber(std::string_view text) {
  int32_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, error] = std::from_chars(first, last, value);
  if (first == last || end != last || error != std::errc()) return std::nullopt;
  return value;
}

// "10", "-3", "52A", "10-40", "-5--1", "10:40".
std::optional<ResidueNumberRange> ResidueNumbers(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // The separator of a range is a ':' or a '-' after the first digit.
  size_t separator = text.find(':');
  if (separator == std::string_view::npos) {
    const size_t firstDigit = text[0] == '-' ? 1 : 0;
    separator = text.find('-', firstDigit + 1);
  }
  if (separator != std::string_view::npos) {
    const auto first = WholeNumber(text.substr(0, separator));
    const auto last = WholeNumber(text.substr(separator + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    return ResidueNumberRange{*first, *last, 0};
  }
  char code = 0;
  if (IsLetter(text.back())) {
    code = text.back();
    text.remove_suffix(1);
  }
  const auto number = WholeNumber(text);
  if (!number) return std::nullopt;
  return ResidueNumberRange{*number, *number, code};
}

int ElementOfSymbol(std::string_view text) {
  if (text.empty() || text.size() > 2) return -1;
  for (int e = 1; e < kElementCount; ++e) {
    std::string_view symbol(ElementTable[e].Symbol, ElementTable[e].Symbol[1] == ' ' ? 1 : 2);
    if (EqualIgnoringCase(symbol, text)) return e;
  }
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  ParsedSelection Run() {
    ParsedSelection result;
    result.Value.Text = std::string(text_);
    if (Lex()) {
      if (tokens_.front().What == Token::End) {
        Fail(1, "the selection is empty");
      } else if (Or(0, "")) {
        const Token& token = tokens_[next_];
        if (token.What == Token::Close)
          Fail(token.Column, "\")\" has no \"(\" before it");
        else if (token.What != Token::End)
          Fail(token.Column, Quoted(token.Text) + " needs \"and\" or \"or\" before it");
      }
    }
    result.Value.Steps = std::move(steps_);
    result.Error = std::move(error_);
    if (result.Error) result.Value.Steps.clear();
    return result;
  }

 private:
  // The column of byte `offset`, counted on from the last one asked for
  // (the lexer asks in increasing order): UTF-8 continuation bytes start no
  // character.
  size_t ColumnOf(size_t offset) {
    for (; counted_ < offset && counted_ < text_.size(); ++counted_)
      if ((static_cast<unsigned char>(text_[counted_]) & 0xC0) != 0x80) ++column_;
    return column_;
  }

  bool Fail(size_t column, std::string message) {
    if (!error_) error_ = SelectionError{column, std::move(message)};
    return false;
  }

  bool Lex() {
    size_t i = 0;
    while (i < text_.size()) {
      const char c = text_[i];
      if (IsBlank(c)) {
        ++i;
      } else if (c == '(' || c == ')') {
        tokens_.push_back({c == '(' ? Token::Open : Token::Close, text_.substr(i, 1), ColumnOf(i)});
        ++i;
      } else if (c == '"' || c == '\'') {
        const size_t close = text_.find(c, i + 1);
        if (close == std::string_view::npos) return Fail(ColumnOf(i), "the quote is not closed");
        tokens_.push_back({Token::Word, text_.substr(i + 1, close - i - 1), ColumnOf(i), true});
        i = close + 1;
      } else {
        size_t end = i;
        while (end < text_.size() && !IsBlank(text_[end]) && text_[end] != '(' && text_[end] != ')')
          ++end;
        tokens_.push_back({Token::Word, text_.substr(i, end - i), ColumnOf(i)});
        i = end;
      }
    }
    tokens_.push_back({Token::End, {}, ColumnOf(text_.size())});
    return true;
  }

  const Token& Peek() const { return tokens_[next_]; }
  bool PeekIs(std::string_view word) const {
    const Token& token = Peek();
    return token.What == Token::Word && !token.Quoted && EqualIgnoringCase(token.Text, word);
  }
  // A word that ends a list of values.
  bool IsReserved(const Token& token) const {
    return token.What != Token::Word ||
           (!token.Quoted && (WordNamed(token.Text) || EqualIgnoringCase(token.Text, kOf)));
  }

  void Emit(SelectionStep step) { steps_.push_back(std::move(step)); }

  bool Or(int depth, std::string_view after) {
    if (!And(depth, after)) return false;
    while (PeekIs("or")) {
      const std::string_view word = Peek().Text;
      ++next_;
      if (!And(depth, word)) return false;
      Emit(StepOf(SelectionOp::Or));
    }
    return true;
  }

  bool And(int depth, std::string_view after) {
    if (!Term(depth, after)) return false;
    while (PeekIs("and")) {
      const std::string_view word = Peek().Text;
      ++next_;
      if (!Term(depth, word)) return false;
      Emit(StepOf(SelectionOp::And));
    }
    return true;
  }

  bool Missing(const Token& token, std::string_view after) {
    if (after.empty()) {
      if (token.What == Token::Close) return Fail(token.Column, "\")\" has no \"(\" before it");
      return Fail(token.Column, "a selection is missing before " + Quoted(token.Text));
    }
    return Fail(token.Column, "a selection is missing after " + Quoted(after));
  }

  bool Term(int depth, std::string_view after) {
    if (depth >= kMaxSelectionDepth)
      return Fail(Peek().Column, "the selection nests deeper than " +
                                     std::to_string(kMaxSelectionDepth) + " levels");
    const Token& token = Peek();
    switch (token.What) {
      case Token::End:
      case Token::Close:
        return Missing(token, after);
      case Token::Open:
        return Parenthesised(depth);
      case Token::Word:
        break;
    }
    if (token.Quoted)
      return Fail(token.Column, "a quoted value needs a property before it, as in resname \"ALL\"");
    const SelectionWord* word = WordNamed(token.Text);
    if (!word) {
      if (EqualIgnoringCase(token.Text, kOf))
        return Fail(token.Column, "\"of\" follows \"within\" and its distance");
      return Fail(token.Column, UnknownWordMessage(token.Text));
    }
    switch (word->Op) {
      case SelectionOp::And:
      case SelectionOp::Or:
        return Missing(token, after);
      case SelectionOp::Not:
        ++next_;
        if (!Term(depth + 1, token.Text)) return false;
        Emit(StepOf(SelectionOp::Not));
        return true;
      case SelectionOp::Within:
        return Within(depth);
      default:
        break;
    }
    ++next_;
    if (!IsProperty(word->Op)) {
      Emit(StepOf(word->Op));
      return true;
    }
    return Property(*word, token);
  }

  bool Parenthesised(int depth) {
    const Token& open = Peek();
    ++next_;
    if (!Or(depth + 1, "(")) return false;
    const Token& token = Peek();
    if (token.What == Token::Close) {
      ++next_;
      return true;
    }
    if (token.What == Token::End) return Fail(open.Column, "this \"(\" is not closed");
    return Fail(token.Column, Quoted(token.Text) + " needs \"and\" or \"or\" before it");
  }

  bool Within(int depth) {
    const Token& within = Peek();
    ++next_;
    const Token& distanceToken = Peek();
    if (distanceToken.What != Token::Word)
      return Fail(distanceToken.Column, Quoted(within.Text) + " needs a distance in Angstrom next");
    double distance = 0;
    const char* first = distanceToken.Text.data();
    const char* last = first + distanceToken.Text.size();
    auto [end, error] = std::from_chars(first, last, distance);
    if (end != last || error != std::errc() || !std::isfinite(distance))
      return Fail(distanceToken.Column, Quoted(within.Text) +
                                            " needs a distance in Angstrom next, not " +
                                            Quoted(distanceToken.Text));
    if (!(distance > 0 && distance <= kMaxWithinDistance))
      return Fail(distanceToken.Column, "the distance of \"within\" is above 0 and at most " +
                                            std::to_string(int(kMaxWithinDistance)) +
                                            " Angstrom, not " + Quoted(distanceToken.Text));
    ++next_;
    if (!PeekIs(kOf))
      return Fail(Peek().Column,
                  "\"within " + std::string(distanceToken.Text) + "\" needs \"of\" next");
    const std::string_view of = Peek().Text;
    ++next_;
    if (!Term(depth + 1, of)) return false;
    SelectionStep step = StepOf(SelectionOp::Within);
    step.Distance = distance;
    Emit(std::move(step));
    return true;
  }

  bool Property(const SelectionWord& word, const Token& property) {
    SelectionStep step = StepOf(word.Op);
    while (!IsReserved(Peek())) {
      const Token& value = Peek();
      switch (word.Op) {
        case SelectionOp::Element: {
          const int element = ElementOfSymbol(value.Text);
          if (element < 0)
            return Fail(value.Column, Quoted(value.Text) + " is not an element symbol");
          step.Elements.push_back(element);
          break;
        }
        case SelectionOp::ResidueNumber: {
          const auto numbers = ResidueNumbers(value.Text);
          if (!numbers)
            return Fail(value.Column, Quoted(value.Text) +
                                          " is not a residue number or range (10, -3, 52A, "
                                          "10-40)");
          step.Numbers.push_back(*numbers);
          break;
        }
        default:
          step.Words.emplace_back(value.Text);
          break;
      }
      ++next_;
    }
    if (step.Words.empty() && step.Elements.empty() && step.Numbers.empty())
      return Fail(Peek().Column,
                  Quoted(property.Text) + " needs at least one " + std::string(ValueNoun(word.Op)));
    Emit(std::move(step));
    return true;
  }

  std::string_view text_;
  size_t counted_ = 0, column_ = 1;  // ColumnOf's place
  std::vector<Token> tokens_;
  size_t next_ = 0;
  std::vector<SelectionStep> steps_;
  std::optional<SelectionError> error_;
};

}  // namespace

ParsedSelection ParseSelection(std::string_view text) {
  return Parser(text).Run();
}

std::string SelectionErrorText(std::string_view text, const SelectionError& error) {
  return "selection " + Quoted(text) + ": column " + std::to_string(error.Column) + ": " +
         error.Message;
}

std::string SelectionMatchesNothingText(std::string_view text) {
  return "the selection " + Quoted(text) + " matches no atom";
}

size_t CountSelected(const std::vector<uint8_t>& flags) {
  return size_t(std::count(flags.begin(), flags.end(), uint8_t{1}));
}

}  // namespace zelto
