# Thin wrapper over CMake for the two everyday commands; CMake does the real work.
BUILD ?= build
CMAKEFLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all run test clean

all: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKEFLAGS)

# Splits the shipped sample into $(BUILD)/sample/track1.mid, track2.mid, ...
run: all
	mkdir -p $(BUILD)/sample
	$(BUILD)/splitseq -prefix $(BUILD)/sample/track examples/sample.mid

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
