/*
 * Splits a line into words in one pass, with an index that moves past a blank, a quoted stretch,
 * an escaped pair or a plain character at a time. Quoted and plain pieces append to the same word
 * until a blank ends it, so a'b c'd is the single word "ab cd".
 */
#include "shell_words.h"

#include "command.h"

namespace tool {

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

std::vector<std::string> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: '' yields an empty word, while a run of
    // blanks yields none.
    bool in_word = false;
    size_t i = 0;
    auto end_word = [&] {
        if (in_word) words.push_back(word);
        word.clear();
        in_word = false;
    };
    while (i < line.size()) {
        char c = line[i];
        if (IsBlank(c)) {
            end_word();
            ++i;
        } else if (c == '#' && !in_word) {
            break;
        } else if (c == '\'') {
            size_t close = line.find('\'', i + 1);
            if (close == std::string::npos) throw UsageError("unterminated ' quote");
            word.append(line, i + 1, close - i - 1);
            in_word = true;
            i = close + 1;
        } else if (c == '"') {
            in_word = true;
            ++i;
            for (;; ++i) {
                if (i >= line.size()) throw UsageError("unterminated \" quote");
                if (line[i] == '"') break;
                // The backslash is skipped just before a quote or another backslash; before other
                // characters it stays, so "a\n" keeps both the backslash and the n.
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == '"' || line[i + 1] == '\\'))
                    ++i;
                word.push_back(line[i]);
            }
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= line.size()) throw UsageError("a backslash ends the line");
            word.push_back(line[i + 1]);
            in_word = true;
            i += 2;
        } else {
            word.push_back(c);
            in_word = true;
            ++i;
        }
    }
    // The last word has no blank after it to end it. Without this call it would be lost.
    end_word();
    return words;
}

}  // namespace tool
