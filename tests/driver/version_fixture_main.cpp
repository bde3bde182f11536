// A program that only carries a version record: the update tests serve copies
// of it (with bytes appended) as newer or older builds of the launcher.

int main() {
  return 0;
}
