#include <gtest/gtest.h>

#include <string>

#include "lesson_import/lesson.h"
#include "lesson_import/xml_parser.h"

namespace keyvora::lesson_import {
namespace {

// Records the events as a handler sees them, checking that every end closes an element it was
// told of.
class Recorder final : public XmlHandler {
public:
    void start(const XmlElement& element) override {
        ++depth;
        events += "<" + std::string(element.local_name()) + ">";
    }
    void end() override {
        EXPECT_GT(depth, 0) << "an end with no element open, after " << events;
        --depth;
        events += "</>";
    }
    void text(std::string_view characters) override { events += characters; }

    int depth = 0;
    std::string events;
};

// A refused element is never passed on, and neither is anything after it: a handler sees a
// well-nested prefix of the document, even where expat goes on to end the element it was in.
TEST(XmlParser, NothingIsPassedOnAfterARefusedElement) {
    const struct {
        const char* xml;
        const char* events;
    } cases[] = {
        {"<x xmlns:a=''/>", ""},
        {"<r><q:x/>tail</r>", "<r>"},
        {"<r>a<x q:a='1'/>b</r>", "<r>a"},
        {"<r xmlns:p='u' xmlns:v='u'><x p:a='' v:a=''/></r>", "<r>"},
        {"<r><a:b:c xmlns:a='u'/></r>", "<r>"},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        XmlParser parser({"u"}, recorder);
        EXPECT_THROW(parser.parse(c.xml), ImportError) << c.xml;
        EXPECT_EQ(recorder.events, c.events) << c.xml;
    }
}

}  // namespace
}  // namespace keyvora::lesson_import
