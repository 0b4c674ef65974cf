#include "lesson_import/xml_scanner.h"

#include <array>
#include <cstring>

#include "engine/text.h"
#include "lesson_import/lesson.h"

namespace keyvora::lesson_import {

namespace {

constexpr std::string_view XML_NAMESPACE_URI = "http://www.w3.org/XML/1998/namespace";

bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes that end an element or attribute name, as a table: names are scanned byte by byte.
constexpr auto NAME_ENDS = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '/', '>', '='}) {
        table[c] = true;
    }
    return table;
}();

bool ends_name(char c) {
    return NAME_ENDS[static_cast<unsigned char>(c)];
}

void split_qname(std::string_view qname, std::string_view& prefix, std::string_view& local) {
    const auto colon = qname.find(':');
    if (colon == std::string_view::npos) {
        prefix = {};
        local = qname;
    } else {
        prefix = qname.substr(0, colon);
        local = qname.substr(colon + 1);
    }
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

}  // namespace

XmlScanner::XmlScanner(std::string_view document, std::vector<std::string_view> known_uris)
    : doc_(document), known_uris_(std::move(known_uris)) {
    if (doc_.starts_with("\xEF\xBB\xBF")) {
        pos_ = 3;
    } else if (doc_.starts_with("\xFE\xFF") || doc_.starts_with("\xFF\xFE")) {
        throw ImportError(
            "The Word document uses the UTF-16 encoding for its text, which is not supported.");
    }
    open_.reserve(64);
    attributes_.reserve(16);
}

void XmlScanner::fail(std::string_view what) const {
    throw ImportError("The Word document is damaged: its XML is not well-formed (" +
                      std::string(what) + " at byte " + std::to_string(pos_) + ").");
}

int XmlScanner::classify(std::string_view uri) const {
    for (std::size_t i = 0; i < known_uris_.size(); ++i) {
        if (known_uris_[i] == uri) {
            return static_cast<int>(i);
        }
    }
    return NO_NAMESPACE - 1;  // declared, but not one the caller asks about
}

int XmlScanner::resolve(std::string_view prefix, bool is_attribute) const {
    if (is_attribute && prefix.empty()) {
        return NO_NAMESPACE;
    }
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
        if (it->prefix == prefix) {
            return it->ns;
        }
    }
    if (prefix.empty()) {
        return NO_NAMESPACE;
    }
    if (prefix == "xml") {
        return classify(XML_NAMESPACE_URI);
    }
    fail("undeclared namespace prefix \"" + std::string(prefix) + "\"");
}

int XmlScanner::resolve_element(std::string_view prefix) {
    if (cache_valid_ && prefix == cached_prefix_) {
        return cached_ns_;
    }
    cached_ns_ = resolve(prefix, false);
    cached_prefix_ = prefix;
    cache_valid_ = true;
    return cached_ns_;
}

void XmlScanner::skip_past(std::string_view terminator, std::string_view what) {
    const auto found = doc_.find(terminator, pos_);
    if (found == std::string_view::npos) {
        fail("unterminated " + std::string(what));
    }
    pos_ = found + terminator.size();
}

void XmlScanner::read_declaration(std::string_view body) {
    // Only UTF-8 is read; an XML declaration naming another encoding is refused rather than
    // misread.
    const auto at = body.find("encoding");
    if (at == std::string_view::npos) {
        return;
    }
    auto rest = body.substr(at + 8);
    const auto quote = rest.find_first_of("\"'");
    if (quote == std::string_view::npos) {
        fail("bad XML declaration");
    }
    const auto close = rest.find(rest[quote], quote + 1);
    if (close == std::string_view::npos) {
        fail("bad XML declaration");
    }
    const auto name = rest.substr(quote + 1, close - quote - 1);
    if (!equals_ignoring_case(name, "utf-8") && !equals_ignoring_case(name, "utf8")) {
        throw ImportError("The Word document uses the text encoding \"" + std::string(name) +
                          "\", which is not supported.");
    }
}

XmlScanner::Event XmlScanner::next() {
    if (pending_end_) {
        pending_end_ = false;
        open_.pop_back();
        while (!bindings_.empty() && bindings_.back().depth > open_.size()) {
            bindings_.pop_back();
            cache_valid_ = false;
        }
        return Event::end;
    }
    for (;;) {
        if (pos_ >= doc_.size()) {
            if (!open_.empty()) {
                fail("document ends inside element <" + std::string(open_.back().qname) + ">");
            }
            if (!seen_root_) {
                fail("no root element");
            }
            return Event::eof;
        }
        if (doc_[pos_] != '<') {
            const char* begin = doc_.data() + pos_;
            const void* lt = std::memchr(begin, '<', doc_.size() - pos_);
            const std::size_t end =
                lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - doc_.data())
                   : doc_.size();
            text_ = doc_.substr(pos_, end - pos_);
            if (open_.empty()) {
                for (char c : text_) {
                    if (!is_xml_space(c)) {
                        fail("text outside the root element");
                    }
                }
                pos_ = end;
                continue;
            }
            pos_ = end;
            text_is_cdata_ = false;
            return Event::text;
        }
        const Event event = read_markup();
        if (event != Event::eof) {
            return event;
        }
        // eof here means markup that gives no event (comment, instruction): go on.
    }
}

XmlScanner::Event XmlScanner::read_markup() {
    const bool first = at_start_;
    at_start_ = false;
    const char second = pos_ + 1 < doc_.size() ? doc_[pos_ + 1] : '\0';
    if (second == '/') {
        return read_end_tag();
    }
    if (second != '?' && second != '!') {
        return read_start_tag();
    }
    const std::string_view rest = doc_.substr(pos_);
    if (rest.starts_with("<?")) {
        const std::size_t begin = pos_ + 2;
        skip_past("?>", "processing instruction");
        const auto body = doc_.substr(begin, pos_ - 2 - begin);
        if (body.starts_with("xml") && (body.size() == 3 || is_xml_space(body[3]))) {
            if (!first) {
                fail("misplaced XML declaration");
            }
            read_declaration(body);
        }
        return Event::eof;
    }
    if (rest.starts_with("<!--")) {
        pos_ += 4;
        skip_past("-->", "comment");
        return Event::eof;
    }
    if (rest.starts_with("<![CDATA[")) {
        if (open_.empty()) {
            fail("character data outside the root element");
        }
        const std::size_t begin = pos_ + 9;
        pos_ = begin;
        skip_past("]]>", "CDATA section");
        text_ = doc_.substr(begin, pos_ - 3 - begin);
        text_is_cdata_ = true;
        return Event::text;
    }
    if (rest.starts_with("<!DOCTYPE")) {
        // Entities a DTD declares would be left unexpanded, so the text would silently differ
        // from what Word shows; a Word document never carries one.
        throw ImportError(
            "The Word document is not valid: it contains a document type declaration (DTD), "
            "which Word documents never have.");
    }
    fail("unknown markup");
}

XmlScanner::Event XmlScanner::read_start_tag() {
    if (seen_root_ && open_.empty()) {
        fail("a second root element");
    }
    const std::size_t size = doc_.size();
    const char* d = doc_.data();
    std::size_t p = pos_ + 1;
    const std::size_t name_begin = p;
    while (p < size && !ends_name(d[p])) {
        ++p;
    }
    if (p == name_begin) {
        fail("element without a name");
    }
    const std::string_view qname = doc_.substr(name_begin, p - name_begin);
    attributes_.clear();
    const std::size_t depth = open_.size() + 1;
    bool empty = false;
    for (;;) {
        while (p < size && is_xml_space(d[p])) {
            ++p;
        }
        if (p >= size) {
            pos_ = p;
            fail("document ends inside a tag");
        }
        if (d[p] == '>') {
            ++p;
            break;
        }
        if (d[p] == '/') {
            if (p + 1 >= size || d[p + 1] != '>') {
                pos_ = p;
                fail("stray \"/\" in a tag");
            }
            p += 2;
            empty = true;
            break;
        }
        const std::size_t attr_begin = p;
        while (p < size && !ends_name(d[p])) {
            ++p;
        }
        const std::string_view attr_name = doc_.substr(attr_begin, p - attr_begin);
        while (p < size && is_xml_space(d[p])) {
            ++p;
        }
        if (attr_name.empty() || p >= size || d[p] != '=') {
            pos_ = p;
            fail("attribute without a value");
        }
        ++p;
        while (p < size && is_xml_space(d[p])) {
            ++p;
        }
        if (p >= size || (d[p] != '"' && d[p] != '\'')) {
            pos_ = p;
            fail("attribute value without quotes");
        }
        const char quote = d[p];
        const std::size_t value_begin = p + 1;
        const void* close = std::memchr(d + value_begin, quote, size - value_begin);
        if (!close) {
            pos_ = p;
            fail("unterminated attribute value");
        }
        const std::size_t value_end = static_cast<std::size_t>(static_cast<const char*>(close) - d);
        const std::string_view value = doc_.substr(value_begin, value_end - value_begin);
        if (value.find('<') != std::string_view::npos) {
            pos_ = value_begin;
            fail("\"<\" in an attribute value");
        }
        p = value_end + 1;
        if (attr_name == "xmlns") {
            bindings_.push_back(Binding{{}, classify(value), depth});
            cache_valid_ = false;
        } else if (attr_name.starts_with("xmlns:")) {
            bindings_.push_back(Binding{attr_name.substr(6), classify(value), depth});
            cache_valid_ = false;
        } else {
            Attribute attribute;
            split_qname(attr_name, attribute.prefix, attribute.local);
            attribute.raw_value = value;
            attributes_.push_back(attribute);
        }
    }
    pos_ = p;
    std::string_view prefix;
    split_qname(qname, prefix, local_);
    element_ns_ = resolve_element(prefix);
    open_.push_back(Open{qname, local_, element_ns_});
    seen_root_ = true;
    pending_end_ = empty;
    return Event::start;
}

XmlScanner::Event XmlScanner::read_end_tag() {
    const std::size_t size = doc_.size();
    std::size_t p = pos_ + 2;
    const std::size_t name_begin = p;
    while (p < size && !ends_name(doc_[p])) {
        ++p;
    }
    const std::string_view qname = doc_.substr(name_begin, p - name_begin);
    while (p < size && is_xml_space(doc_[p])) {
        ++p;
    }
    if (p >= size || doc_[p] != '>') {
        pos_ = p;
        fail("bad end tag");
    }
    if (open_.empty() || open_.back().qname != qname) {
        fail("end tag </" + std::string(qname) + "> does not match");
    }
    pos_ = p + 1;
    local_ = open_.back().local;
    element_ns_ = open_.back().ns;
    open_.pop_back();
    while (!bindings_.empty() && bindings_.back().depth > open_.size()) {
        bindings_.pop_back();
        cache_valid_ = false;
    }
    return Event::end;
}

bool XmlScanner::attribute(int ns, std::string_view local, std::string& value) const {
    for (const auto& attribute : attributes_) {
        if (attribute.local == local && resolve(attribute.prefix, true) == ns) {
            value.clear();
            append_unescaped(attribute.raw_value, value);
            return true;
        }
    }
    return false;
}

void XmlScanner::append_text(std::string& out) const {
    if (text_is_cdata_) {
        out.append(text_);
        return;
    }
    append_unescaped(text_, out);
}

void XmlScanner::append_unescaped(std::string_view raw, std::string& out) const {
    std::size_t i = 0;
    while (i < raw.size()) {
        // A plain loop: find_first_of tests every byte against the set with a call of its own.
        std::size_t special = i;
        while (special < raw.size() && raw[special] != '&' && raw[special] != '\r') {
            ++special;
        }
        if (special == raw.size()) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, special - i));
        if (raw[special] == '\r') {
            // XML reads CR LF and a lone CR as LF.
            out.push_back('\n');
            i = special + 1;
            if (i < raw.size() && raw[i] == '\n') {
                ++i;
            }
            continue;
        }
        const auto semicolon = raw.find(';', special);
        if (semicolon == std::string_view::npos) {
            fail("\"&\" without \";\"");
        }
        const auto name = raw.substr(special + 1, semicolon - special - 1);
        i = semicolon + 1;
        if (name == "amp") {
            out.push_back('&');
        } else if (name == "lt") {
            out.push_back('<');
        } else if (name == "gt") {
            out.push_back('>');
        } else if (name == "quot") {
            out.push_back('"');
        } else if (name == "apos") {
            out.push_back('\'');
        } else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            const auto digits = name.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 8) {
                fail("bad character reference");
            }
            char32_t value = 0;
            for (char c : digits) {
                int digit = -1;
                if (c >= '0' && c <= '9') {
                    digit = c - '0';
                } else if (hex && c >= 'a' && c <= 'f') {
                    digit = c - 'a' + 10;
                } else if (hex && c >= 'A' && c <= 'F') {
                    digit = c - 'A' + 10;
                }
                if (digit < 0) {
                    fail("bad character reference");
                }
                value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            }
            if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
                fail("character reference to an invalid character");
            }
            out.append(engine::encode_utf8(std::u32string_view(&value, 1)));
        } else {
            fail("unknown entity &" + std::string(name) + ";");
        }
    }
}

}  // namespace keyvora::lesson_import
