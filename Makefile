# Thin wrapper over CMake for the two everyday commands; CMake does the real work.
BUILD ?= build
CMAKEFLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Succeeds when the folder is configured with GoogleTest found and the tests registered.
TESTSON = grep -qs '^SEQFILE_TESTS:INTERNAL=ON$$' $(BUILD)/CMakeCache.txt

.PHONY: all run test clean

all: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKEFLAGS)

# Builds the library and the tools only, then splits the shipped sample into
# $(BUILD)/sample/track1.mid, track2.mid, ... and merges the format-1 one into
# $(BUILD)/sample/merged.mid, which it opens up again into $(BUILD)/sample/channels.mid;
# tells the facts of that one, writes it as text into $(BUILD)/sample/sample1.txt and back
# into $(BUILD)/sample/undumped.mid, and transposes all but its drums into
# $(BUILD)/sample/transposed.mid.
TOOLS = splitseq mergeseq chanseq infoseq dumpseq undumpseq editseq
run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target $(TOOLS)
	mkdir -p $(BUILD)/sample
	$(BUILD)/splitseq -prefix $(BUILD)/sample/track examples/sample.mid
	$(BUILD)/mergeseq -o $(BUILD)/sample/merged.mid examples/sample1.mid
	$(BUILD)/chanseq -o $(BUILD)/sample/channels.mid $(BUILD)/sample/merged.mid
	$(BUILD)/infoseq examples/sample1.mid
	$(BUILD)/dumpseq -o $(BUILD)/sample/sample1.txt examples/sample1.mid
	$(BUILD)/undumpseq -o $(BUILD)/sample/undumped.mid $(BUILD)/sample/sample1.txt
	$(BUILD)/editseq -o $(BUILD)/sample/transposed.mid -transpose 2 examples/sample1.mid

# A folder configured without the tests is configured again with them. Without GoogleTest
# this stops before building anything; it installs nothing. A run that finds no test fails.
test:
	@$(TESTSON) || cmake -S . -B $(BUILD) $(CMAKEFLAGS) -DBUILD_TESTING=ON
	@$(TESTSON) || { echo "make test needs GoogleTest (Debian: libgtest-dev)" >&2; exit 1; }
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf $(BUILD)
