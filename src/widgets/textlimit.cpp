#include "textlimit.h"

#include "textformat.h"

#include <QLineEdit>
#include <QValidator>

namespace {

// The line edit cuts at its maximum length by UTF-16 unit; this drops the
// half of a character such a cut leaves behind.
class WholeCharacters : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        const QString kept = TextFormat::storableText(input);
        if (kept.size() != input.size()) {
            // The characters dropped before the cursor move it back.
            pos -= int(input.left(pos).size() - TextFormat::storableText(input.left(pos)).size());
            input = kept;
        }
        return Acceptable;
    }
};

} // namespace

void limitTextLength(QLineEdit *edit, int length)
{
    edit->setMaxLength(length);
    edit->setValidator(new WholeCharacters(edit));
}
