// Process entry of the runner; the start-up itself lives in runtime/platform.
int main() { return 0; }
