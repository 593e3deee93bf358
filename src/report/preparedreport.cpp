/*
 * Stores a prepared report as one JSON object and reads it back. save() nests the template, the
 * column names and one object per record under a format name and version; load() checks those two
 * before it touches the rest, then rebuilds the Contents. Both report failure through *error,
 * which must point to a string.
 */
#include "preparedreport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace PreparedReport {

namespace {

const QString formatName = QStringLiteral("hetong-prepared-report");

} // namespace

bool save(const QString &path, const Contents &contents, QString *error)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), formatName);
    root.insert(QStringLiteral("version"), formatVersion);
    root.insert(QStringLiteral("title"), contents.title);
    // The template's own folder, so that its background image is found
    // again when the report is opened.
    root.insert(QStringLiteral("templateFile"), contents.reportTemplate.filePath);
    // Parsed back into an object so that the template is nested as JSON and not as one escaped
    // string.
    root.insert(QStringLiteral("template"),
                QJsonDocument::fromJson(contents.reportTemplate.toJson()).object());
    // A JSON object does not keep the order of its keys, so the column order is held by this
    // array.
    root.insert(QStringLiteral("columns"), QJsonArray::fromStringList(contents.data.columns));
    QJsonArray records;
    for (const ReportRecord &r : contents.data.records) {
        QJsonObject o;
        for (auto it = r.begin(); it != r.end(); ++it)
            o.insert(it.key(), it.value());
        records.append(o);
    }
    root.insert(QStringLiteral("records"), records);

    QSaveFile file(path);
    // The steps stop at the first failure. Without a successful commit(), QSaveFile leaves a file
    // already at path unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0
        || !file.commit()) {
        *error = QStringLiteral("无法保存报表文件：%1\n%2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

std::optional<Contents> load(const QString &path, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("无法打开报表文件：%1\n%2").arg(shown, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    const QJsonObject root = doc.object();
    // After a parse error doc.object() is simply empty, so reading root above does no harm.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()
        || root.value(QStringLiteral("format")).toString() != formatName) {
        *error = QStringLiteral("文件不是本程序保存的报表：%1").arg(shown);
        return std::nullopt;
    }
    // Older versions pass, and so does a missing number, which reads as 0; with formatVersion 1 a
    // file marked 2 is refused.
    if (root.value(QStringLiteral("version")).toInt() > formatVersion) {
        *error
            = QStringLiteral("报表文件是较新版本的程序保存的，请升级程序后再打开：%1").arg(shown);
        return std::nullopt;
    }
    QString templateError;
    auto tmpl = ReportTemplate::fromJson(
        QJsonDocument(root.value(QStringLiteral("template")).toObject()).toJson(), &templateError);
    if (!tmpl) {
        *error = QStringLiteral("报表文件中的模板有误：%1\n%2").arg(shown, templateError);
        return std::nullopt;
    }
    Contents c;
    c.reportTemplate = *tmpl;
    // The path is stored beside the template and has to be put back separately.
    c.reportTemplate.filePath = root.value(QStringLiteral("templateFile")).toString();
    c.title = root.value(QStringLiteral("title")).toString();
    for (const QJsonValue &v : root.value(QStringLiteral("columns")).toArray())
        c.data.columns << v.toString();
    for (const QJsonValue &v : root.value(QStringLiteral("records")).toArray()) {
        const QJsonObject o = v.toObject();
        ReportRecord r;
        for (auto it = o.begin(); it != o.end(); ++it)
            r.insert(it.key(), it.value().toString());
        // Records are appended in file order; a value that is not a string becomes an empty one.
        c.data.records << r;
    }
    return c;
}

} // namespace PreparedReport
