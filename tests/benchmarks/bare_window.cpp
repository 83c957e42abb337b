// The floor of bench_start: a bare Qt Widgets window of the program's size that says when it
// has painted its first frame.
#include <QApplication>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

class Bare : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor(0x23, 0x22, 0x5e));
    if (!painted_) {
      painted_ = true;
      std::fprintf(stderr, "first frame\n");
      std::fflush(stderr);
    }
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  Bare window;
  window.setWindowTitle("Orvanta");
  window.setFixedSize(400, 760);
  window.show();
  return application.exec();
}
