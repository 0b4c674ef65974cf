#include "records.h"

#include <charconv>

namespace keyvora::reliability {

namespace {

constexpr std::string_view STUDENT_PREFIX = "Student #";

}  // namespace

storage::ResultRecord record_for(long long i) {
    storage::ResultRecord record;
    // The suffix makes the row long enough to span SQLite pages now and then.
    record.student = std::string(STUDENT_PREFIX) + std::to_string(i) + " आशा 😀" +
                     std::string(static_cast<std::size_t>(i % 7) * 300, 'x');
    record.lesson = "Lesson " + std::to_string(i % 12) + " - Words";
    record.language = i % 2 == 0 ? "English" : "Hindi";
    record.minutes = static_cast<int>(i % 30);
    record.total = static_cast<int>(i * 7 % 1000);
    record.wrong = static_cast<int>(i % 13);
    record.kpm = static_cast<double>(i) * 1.5;
    record.wpm = static_cast<double>(i) * 0.25;
    record.accuracy = static_cast<double>(i % 101);
    record.remark = i % 3 == 0 ? "Very Good" : "Poor";
    return record;
}

std::string profile_name_for(long long i) {
    std::string name = "Profile " + std::to_string(i) + " प्रिया";
    if (i % 3 == 0) {
        for (int k = 0; k < 2000; ++k) {
            name += "क";
        }
    }
    return name;
}

long long record_number(const std::string& student) {
    if (!student.starts_with(STUDENT_PREFIX)) {
        return -1;
    }
    long long number = -1;
    const char* begin = student.data() + STUDENT_PREFIX.size();
    const auto [end, error] = std::from_chars(begin, student.data() + student.size(), number);
    if (error != std::errc() || end == begin) {
        return -1;
    }
    return number;
}

}  // namespace keyvora::reliability
