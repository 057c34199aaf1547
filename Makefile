# The two set-up commands of the README. Each installs what is missing, then builds.
PRESET ?= release
BUILD_DIR := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: run test build deps debug-test fuzz bench format clean web web-deps web-serve web-test

deps:
	@scripts/install-deps

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	$(BUILD_DIR)/wildacre $(ARGS)

test: build
	ctest --preset $(PRESET) -j $(JOBS)

# The sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer).
debug-test:
	@$(MAKE) --no-print-directory test PRESET=debug

bench: build
	$(BUILD_DIR)/bench/wildacre-bench

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@echo "fuzz: build/fuzz/fuzz/profile_reader_fuzz -dict=fuzz/nrbf.dict CORPUS_DIR tests/data/nrbf/samples"
	@echo "      build/fuzz/fuzz/profile_json_fuzz -dict=fuzz/json.dict CORPUS_DIR"
	@echo "      build/fuzz/fuzz/script_fuzz -dict=fuzz/script.dict CORPUS_DIR tests/app/scripts"

# The game in a browser: build/web/ holds the page (index.html, wildacre.js, .wasm, .data with the
# font). `make web-serve` serves it on this machine; WEB_HOST=0.0.0.0 lets a phone on the same
# network open it.
WEB_HOST ?= 127.0.0.1
WEB_PORT ?= 8080

web-deps:
	@scripts/install-deps --web

web: web-deps
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS)

web-serve: web
	node scripts/web-serve.js --host $(WEB_HOST) --port $(WEB_PORT)

# The web build under node against the native one, then the page in Debian's Chromium, headless.
web-test: web build
	cd tests/web && node --test

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
