// Another X client for the end-to-end tests: a small window that starts a drag of plain text when
// it is pressed, and tells on its standard output what the drop target answers and how the drag
// ended, so that a test can wait for those events instead of sleeping.
//
// text_drag_source TEXT X Y: the window "Text drag source" at (X, Y) on the screen.
// text_drag_source --clipboard TYPE FILE: owns the clipboard with the file's bytes as the MIME type
// and tells "owned" (the clipboard of X lives as long as its owner).
#include <QClipboard>
#include <QFile>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>
#include <cstdio>

namespace {

void tell(const char *what, int action)
{
    std::printf("%s %d\n", what, action);
    std::fflush(stdout);
}

class TextDragSource : public QWidget
{
public:
    explicit TextDragSource(QString text)
        : m_text(std::move(text))
    {
        setWindowTitle(QStringLiteral("Text drag source"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setText(m_text);
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) { tell("answered", action); });
        tell("dragging", 0);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        tell("ended", action);
    }

private:
    QString m_text;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--clipboard") {
        QFile file(QString::fromLocal8Bit(argv[3]));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        auto *data = new QMimeData;
        data->setData(QString::fromLatin1(argv[2]), file.readAll());
        QGuiApplication::clipboard()->setMimeData(data);
        std::printf("owned\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: text_drag_source TEXT X Y\n");
        return 2;
    }
    TextDragSource window(QString::fromLocal8Bit(argv[1]));
    window.setGeometry(QString::fromLatin1(argv[2]).toInt(), QString::fromLatin1(argv[3]).toInt(), 160, 120);
    window.show();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}
