/*
 * Holds the view as plain doubles and hands them, unchecked, to GeometricTransform when a frame is
 * drawn. The projection and the viewing transform are applied separately, each with its own clear.
 * ClearModelView has to run before ApplyCameraCoordinates in a frame, or the new view is
 * multiplied onto the last one.
 */
#include "scene/Camera.h"

#include "render/GeometricTransform.h"

#include <algorithm>

Camera::Camera(double angleOuvertureY, double aspect, double zNear, double zFar, double positionX,
               double positionY, double positionZ, double pointDeViseeX, double pointDeViseeY,
               double pointDeViseeZ, double vecteurVerticalX, double vecteurVerticalY,
               double vecteurVerticalZ)
    : mAngleOuvertureY(angleOuvertureY),
      mAspect(aspect),
      mZNear(zNear),
      mZFar(zFar),
      mPosition{positionX, positionY, positionZ},
      mPointDeVisee{pointDeViseeX, pointDeViseeY, pointDeViseeZ},
      mVecteurVertical{vecteurVerticalX, vecteurVerticalY, vecteurVerticalZ} {}

void Camera::SetProjection(double angleOuvertureY, double aspect, double zNear, double zFar) {
    mAngleOuvertureY = angleOuvertureY;
    mAspect = aspect;
    mZNear = zNear;
    mZFar = zFar;
}

void Camera::UpdateAspect(double aspect) {
    // Passes the stored angle and depths back in, so only the ratio changes; a caller dividing
    // width by height must rule out a zero height first.
    SetProjection(mAngleOuvertureY, aspect, mZNear, mZFar);
}

void Camera::LookAt(const double* position, const double* pointDeVisee,
                    const double* vecteurVertical) {
    // Each pointer must lead to three doubles in x, y, z order; they are copied, so the caller's
    // arrays may go afterwards.
    std::copy(position, position + 3, mPosition);
    std::copy(pointDeVisee, pointDeVisee + 3, mPointDeVisee);
    std::copy(vecteurVertical, vecteurVertical + 3, mVecteurVertical);
}

void Camera::ApplyPerspectiveProjection() const {
    GeometricTransform::ApplyPerspectiveProjection(mAngleOuvertureY, mAspect, mZNear, mZFar);
}

void Camera::ApplyCameraCoordinates() const {
    GeometricTransform::LookAt(mPosition, mPointDeVisee, mVecteurVertical);
}

void Camera::ClearModelView() {
    GeometricTransform::ClearModelView();
}

void Camera::ClearProjection() {
    GeometricTransform::ClearProjection();
}
