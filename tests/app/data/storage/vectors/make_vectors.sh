#!/usr/bin/env bash
# Makes the known-answer vectors of the stored-value cipher, the salted format and the key
# derivation with the openssl command line only, so that the code under test never makes its
# own expected values. Writes vectors.json beside this script.
# Usage: tests/app/data/storage/vectors/make_vectors.sh
set -euo pipefail
cd "$(dirname "$0")"

hex() { od -An -v -tx1 | tr -d ' \n'; }
b64() { openssl base64 -A; }
# JSON string of a text (the texts below hold no quote or backslash).
js() { printf '"%s"' "$1"; }

# PKCS#7 padding of stdin to a multiple of 16 bytes.
pad() {
  local data n
  data=$(mktemp)
  cat >"$data"
  n=$((16 - $(wc -c <"$data") % 16))
  cat "$data"
  for ((i = 0; i < n; i++)); do printf "\\x$(printf %02x "$n")"; done
  rm -f "$data"
}

cipher_for() {
  case ${#1} in
    16) echo aes-128-ctr ;;
    24) echo aes-192-ctr ;;
    32) echo aes-256-ctr ;;
  esac
}

# Stored-value cipher: AES-CTR over the PKCS#7-padded text, lower-case hex.
stored_case() {
  local key=$1 iv=$2 plain=$3 out
  out=$(printf %s "$plain" | pad | openssl enc "-$(cipher_for "$key")" -nopad \
          -K "$(printf %s "$key" | hex)" -iv "$(printf %s "$iv" | hex)" | hex)
  printf '    {"key": %s, "iv": %s, "plain": %s, "hex": %s}' \
    "$(js "$key")" "$(js "$iv")" "$(js "$plain")" "$(js "$out")"
}

# Raw counter mode with a counter that carries across 64-bit halves.
ctr_case() {
  local keyhex=$1 ivhex=$2 plainhex=$3 out
  out=$(printf %s "$plainhex" | xxd -r -p | openssl enc -aes-256-ctr -nopad -K "$keyhex" \
          -iv "$ivhex" | hex)
  printf '    {"keyHex": %s, "ivHex": %s, "plainHex": %s, "cipherHex": %s}' \
    "$(js "$keyhex")" "$(js "$ivhex")" "$(js "$plainhex")" "$(js "$out")"
}

# Salted format: "Salted__", the salt, then AES-256-CBC with EVP_BytesToKey(MD5, 1 round).
salted() {
  local pass=$1 salthex=$2 plain=$3
  { printf 'Salted__'; printf %s "$salthex" | xxd -r -p
    printf %s "$plain" | PASS="$pass" openssl enc -aes-256-cbc -md md5 -S "$salthex" \
      -pass env:PASS 2>/dev/null; } | b64
}

salted_case() {
  printf '    {"pass": %s, "saltHex": %s, "plain": %s, "base64": %s}' \
    "$(js "$1")" "$(js "$2")" "$(js "$3")" "$(js "$(salted "$1" "$2" "$3")")"
}

# Key material: each key's salted Base64 is Base64-encoded again and cut into four pieces.
pieces() {
  local s n q
  s=$(salted "$super" "$2" "$1" | b64)
  n=${#s}
  q=$(((n + 3) / 4))
  printf '[%s, %s, %s, %s]' "$(js "${s:0:q}")" "$(js "${s:q:q}")" "$(js "${s:2*q:q}")" \
    "$(js "${s:3*q}")"
}

super="vector-super-key-not-a-real-one"
superb64=$(printf %s "$super" | b64)

k32="K3y0fTheKnownAnswerVectors32byte"
k24="TwentyFourCharacterKey24"
k16="SixteenCharKey16"
iv="IV-for-vectors16"

{
  echo '{'
  echo '  "storedValue": ['
  stored_case "$k32" "$iv" "hello"; echo ','
  stored_case "$k32" "$iv" "0123456789abcdef"; echo ','
  stored_case "$k32" "$iv" 'token=abc; n=[1,2,3]; a text that spans several blocks'; echo ','
  stored_case "$k32" "$iv" "سلام دنیا"; echo ','
  stored_case "$k24" "$iv" "twenty-four"; echo ','
  stored_case "$k16" "$iv" "sixteen"
  echo
  echo '  ],'
  echo '  "counter": ['
  ctr_case 000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f \
    00000000000000fffffffffffffffffe \
    00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff
  echo
  echo '  ],'
  echo '  "salted": ['
  salted_case "pass phrase" 0102030405060708 "hello"; echo ','
  salted_case "$super" a1b2c3d4e5f60718 "exactly sixteen!"; echo ','
  salted_case "$super" 0011223344556677 "Ünïcødé text over more than one block"
  echo
  echo '  ],'
  echo '  "keyMaterial": {'
  printf '    "superKey": [%s, %s, %s, %s],\n' "$(js "${superb64:0:10}")" \
    "$(js "${superb64:10:10}")" "$(js "${superb64:20:10}")" "$(js "${superb64:30}")"
  printf '    "superKeyText": %s,\n' "$(js "$super")"
  printf '    "encryptKey": %s, "encryptKeyText": %s,\n' \
    "$(pieces "GeneralKeyOfThe32CharacterLength" 1111111111111111)" \
    "$(js GeneralKeyOfThe32CharacterLength)"
  printf '    "encryptKeyIv": %s, "encryptKeyIvText": %s,\n' \
    "$(pieces "GeneralIv16Chars" 2222222222222222)" "$(js GeneralIv16Chars)"
  printf '    "encryptKeyToken": %s, "encryptKeyTokenText": %s,\n' \
    "$(pieces "TokenKeyOfTheThirtyTwoCharLength" 3333333333333333)" \
    "$(js TokenKeyOfTheThirtyTwoCharLength)"
  printf '    "encryptKeyIvToken": %s, "encryptKeyIvTokenText": %s,\n' \
    "$(pieces "TokenIv16Charsxx" 4444444444444444)" "$(js TokenIv16Charsxx)"
  printf '    "encryptKeyConfig": %s, "encryptKeyConfigText": %s\n' \
    "$(pieces "config pass phrase" 5555555555555555)" "$(js "config pass phrase")"
  echo '  }'
  echo '}'
} >vectors.json
