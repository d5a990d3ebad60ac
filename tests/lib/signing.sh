# A throwaway code-signing certificate for a test run: self-signed, valid for two days, made
# in a folder of the caller's (outside the source tree) and exported as the variables that
# scripts/package-windows.sh signs with: PLUIE_SIGN_CERT (PKCS#12 file), PLUIE_SIGN_PASSWORD
# (a random password, never printed, not even by `set -x`; PASSWORD when it is given, which
# may be empty) and PLUIE_SIGN_CAFILE (the certificate in PEM, the only authority that the
# signatures are verified against).
#
#   source tests/lib/signing.sh; make_throwaway_certificate DIR [PASSWORD]
make_throwaway_certificate() {
    local dir=$1 xtrace=0
    case $- in *x*) xtrace=1 && set +x ;; esac
    mkdir -p "$dir"
    chmod 700 "$dir"
    if [ $# -ge 2 ]; then
        PLUIE_SIGN_PASSWORD=$2
    else
        PLUIE_SIGN_PASSWORD=$(openssl rand -hex 24)
    fi
    export PLUIE_SIGN_PASSWORD
    openssl req -x509 -newkey rsa:3072 -sha256 -days 2 -nodes -subj "/CN=pluie test signing" \
        -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
        -keyout "$dir/key.pem" -out "$dir/cert.pem" >/dev/null 2>&1
    openssl pkcs12 -export -inkey "$dir/key.pem" -in "$dir/cert.pem" -out "$dir/cert.p12" \
        -passout env:PLUIE_SIGN_PASSWORD
    rm -f "$dir/key.pem"
    export PLUIE_SIGN_CERT=$dir/cert.p12
    export PLUIE_SIGN_CAFILE=$dir/cert.pem
    if [ "$xtrace" = 1 ]; then set -x; fi
}
