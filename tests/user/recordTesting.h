#pragma once
// Lets Qt Test hold records in data tables and print them when a comparison fails.

#include "uUser.h"

#include <QByteArray>
#include <QMetaType>
#include <QTest>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

Q_DECLARE_METATYPE(vantor::TUser)

// Printing for the standard types these tests compare.
namespace QTest {
template <> inline char* toString(const std::string& text) {
    return toPrettyCString(text.data(), qsizetype(text.size()));
}
template <> inline char* toString(const std::optional<std::string>& text) {
    return text ? toString(*text) : qstrdup("(no file)");
}
template <> inline char* toString(const std::vector<std::string>& names) {
    QByteArray list = "[";
    for (const std::string& name : names)
        list += (list.size() > 1 ? ", " : "") + QByteArray::fromStdString(name);
    return qstrdup((list + "]").constData());
}
} // namespace QTest

namespace vantor {

namespace test {

// Escaped and, when long, shortened by Qt Test.
inline QByteArray printable(const std::string& text) {
    const std::unique_ptr<char[]> printed(
        QTest::toPrettyCString(text.data(), qsizetype(text.size())));
    return printed.get();
}

} // namespace test

// Found by QCOMPARE through argument-dependent lookup.
inline char* toString(const TUser& user) {
    const QByteArray text =
        "{" + test::printable(user.Name) + ", " + test::printable(user.Password) + ", " +
        QByteArray::number(user.MouseMove) + ", " + QByteArray::number(user.MouseDown) + ", " +
        QByteArray::number(user.Keyboard) + ", " + QByteArray::number(user.Advise) + ", " +
        QByteArray::number(user.Help) + ", " + QByteArray::number(user.MeanTime) + "}";
    return qstrdup(text.constData());
}

namespace test {

inline TUser makeUser(std::string name, std::string password,
                      std::array<std::int32_t, 6> figures = {}) {
    TUser user;
    user.Name = std::move(name);
    user.Password = std::move(password);
    user.MouseMove = figures[0];
    user.MouseDown = figures[1];
    user.Keyboard = figures[2];
    user.Advise = figures[3];
    user.Help = figures[4];
    user.MeanTime = figures[5];
    return user;
}

inline QByteArray bytesOf(std::string_view text) {
    return QByteArray(text.data(), qsizetype(text.size()));
}

inline std::string_view viewOf(const QByteArray& bytes) {
    return {bytes.constData(), std::size_t(bytes.size())};
}

} // namespace test
} // namespace vantor
